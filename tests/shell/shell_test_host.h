// Plays the host for the shell's tests: one call record for the whole test
// program (the plug-in keeps a pointer to the latest one between calls), the
// stand-in host's counters reset for each test, and a check that the test
// left no host object behind and misused none.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "board/board_lock.h"
#include "fmwrapper_control.h"
#include "shell/call_record.h"
#include "shell/entry_point.h"
#include "shell/host_api.h"

namespace pinwright::testing {

inline HostCallRecord& TestRecord() {
  static HostCallRecord record{};
  return record;
}

inline void Send(uint8_t message, uint8_t parameter = 0) {
  HostCallRecord& record = TestRecord();
  record.messageNumber = message;
  record.messageParameter = parameter;
  FMExternCallProc(&record);
}

// The Init answer.
inline int64_t Init(int16_t sdkVersion) {
  HostCallRecord& record = TestRecord();
  record.sdkVersion = sdkVersion;
  record.resultSlot = 0;
  Send(kHostMessageInit);
  return static_cast<int64_t>(record.resultSlot);
}

inline void Shutdown() { Send(kHostMessageShutdown); }

// GetString into a buffer of `size` units followed by guard units; answers
// the whole buffer, guards included, so a test sees every unit written.
inline std::u16string GetString(uint8_t stringId, uint32_t size, uint32_t guard = 4) {
  std::u16string buffer(size + guard, u'#');
  HostCallRecord& record = TestRecord();
  record.resultSlot = reinterpret_cast<uintptr_t>(buffer.data());
  record.outputSize = (uint64_t{0xABCD} << 32) | size;  // only the low 32 bits count
  Send(kHostMessageGetString, stringId);
  record.resultSlot = 0;
  return buffer;
}

inline HostFunctionHandler HandlerOf(const std::string& name) {
  for (const auto& entry : fmwrapper::Registered()) {
    if (!entry.isStep && entry.name == name) return entry.handler;
  }
  return nullptr;
}

inline int& PollCounter() {
  static int count = 0;
  return count;
}

// The script-event polls that `action` makes the plug-in run.
template <typename Action>
int CountPolls(Action action) {
  PollCounter() = 0;
  const IdlePoll real = ReplaceIdlePoll([] { ++PollCounter(); });
  action();
  ReplaceIdlePoll(real);
  return PollCounter();
}

// Whether another thread could take the board-work lock now.
inline bool BoardWorkIsFree() {
  bool free = false;
  std::thread([&] {
    free = BoardWorkMutex().try_lock();
    if (free) BoardWorkMutex().unlock();
  }).join();
  return free;
}

// The registry's events from event `from` on: "F+7" registers function 7,
// "S-207" unregisters step 207, and so on.
inline std::vector<std::string> Replay(size_t from = 0) {
  using fmwrapper::RegistryEvent;
  std::vector<std::string> lines;
  const std::vector<RegistryEvent> events = fmwrapper::RegistryEvents();
  for (size_t i = from; i < events.size(); ++i) {
    const RegistryEvent& event = events[i];
    const bool step =
        event.kind == RegistryEvent::kRegisterStep || event.kind == RegistryEvent::kUnregisterStep;
    const bool adds = event.kind == RegistryEvent::kRegisterFunction ||
                      event.kind == RegistryEvent::kRegisterStep;
    lines.push_back(std::string(step ? "S" : "F") + (adds ? "+" : "-") + std::to_string(event.id));
  }
  return lines;
}

// Names parameterised cases by their `name` field.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    return param.param.name;
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fmwrapper::Reset();
    TestRecord() = HostCallRecord{};
    TestRecord().startScript = fmwrapper::StartScriptCallback();
    // As after the host's first message, also for tests that send none.
    SetCurrentCallRecord(&TestRecord());
  }

  void TearDown() override {
    Shutdown();
    EXPECT_EQ(fmwrapper::LiveObjects(), 0);
    EXPECT_EQ(fmwrapper::Misuses(), std::vector<std::string>{});
  }
};

}  // namespace pinwright::testing
