// What the benchmarks share: an in-memory board that answers at once and a
// clock that never sleeps, so only the plug-in's own work is timed, and the
// stand-in host's side of the entry point.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "fmwrapper_control.h"
#include "shell/entry_point.h"
#include "shell/host_api.h"

namespace pinwright::bench {

class ZeroClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// Answers each command at once, over serial and over TCP, with what `answer`
// makes of it.
class InstantBoard final : public Transport {
 public:
  using Reply = std::array<uint8_t, 64>;
  // Writes the reply to `count` bytes of `command`; answers its length (0:
  // no reply).
  using Answer = uint32_t (*)(const uint8_t* command, uint32_t count, Reply& reply);

  explicit InstantBoard(Answer answer) : answer_(answer) {}

  int32_t SerialOpen(Connection& connection) override {
    connection.serialHandle = 3;
    return 0;
  }
  int32_t SerialRead(const Connection&, uint8_t* buffer, uint32_t max,
                     uint32_t* received) override {
    const uint32_t n = std::min(max, pending_);
    std::memcpy(buffer, reply_.data(), n);
    pending_ = 0;
    *received = n;
    return (n >= 3 && buffer[n - 2] == 0x0D && buffer[n - 1] == 0x0A) ? 0 : -8;
  }
  int32_t SerialWrite(const Connection&, const uint8_t* bytes, uint32_t count) override {
    pending_ = answer_(bytes, count, reply_);
    return 0;
  }
  int32_t SerialClose(const Connection&) override { return 0; }
  int32_t TcpConnect(Connection& connection, int32_t,
                     std::optional<std::chrono::milliseconds>) override {
    connection.socket = 4;
    return 0;
  }
  int32_t TcpReceive(const Connection& connection, uint8_t* buffer, int32_t max, uint32_t* received,
                     std::chrono::milliseconds) override {
    std::memset(buffer, 0, static_cast<size_t>(max));
    SerialRead(connection, buffer, static_cast<uint32_t>(max), received);
    return 0;
  }
  bool TcpDiscardPending(const Connection&) override {
    pending_ = 0;
    return true;
  }
  int32_t TcpSend(Connection& connection, const uint8_t* bytes, uint32_t count) override {
    return SerialWrite(connection, bytes, count);
  }
  int32_t TcpClose(const Connection&) override { return 0; }

 private:
  Answer answer_;
  Reply reply_{};
  uint32_t pending_ = 0;
};

// Echoes every command: over serial with its CR LF, over TCP as sent (the
// answer to a set command).
inline uint32_t Echo(const uint8_t* command, uint32_t count, InstantBoard::Reply& reply) {
  const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(reply.size()));
  std::memcpy(reply.data(), command, n);
  return n;
}

// The plug-in's own manager on `board` and a clock that never sleeps, with
// COM3 open while it lives.
class SerialBoardInPlugin {
 public:
  explicit SerialBoardInPlugin(InstantBoard& board) {
    manager_.UseServices(board, clock_);
    Connection connection("COM3");
    connected_ = manager_.Connect(connection) == 0;
  }
  ~SerialBoardInPlugin() {
    manager_.Disconnect("COM3");
    manager_.UseServices(PlatformTransport(), SystemClock());
  }
  SerialBoardInPlugin(const SerialBoardInPlugin&) = delete;
  SerialBoardInPlugin& operator=(const SerialBoardInPlugin&) = delete;

  bool connected() const { return connected_; }

 private:
  ZeroClock clock_;
  DeviceManager& manager_ = DeviceManager::Instance();
  bool connected_ = false;
};

// One call record for the whole program, as the host keeps it.
inline HostCallRecord& BenchRecord() {
  static HostCallRecord record{};
  return record;
}

// Sends a message to the plug-in; answers its result slot.
inline int64_t Send(uint8_t message) {
  HostCallRecord& record = BenchRecord();
  record.messageNumber = message;
  record.resultSlot = 0;
  FMExternCallProc(&record);
  return static_cast<int64_t>(record.resultSlot);
}

// A fresh stand-in host of SDK version 57, with nothing registered yet.
inline void ResetHost() {
  fmwrapper::Reset();
  BenchRecord().sdkVersion = 57;
}

inline HostFunctionHandler Registered(const std::string& name) {
  for (const auto& entry : fmwrapper::Registered()) {
    if (!entry.isStep && entry.name == name) return entry.handler;
  }
  return nullptr;
}

// Times calls of `handler` with `parameters`; answers the last call's result.
inline std::string TimeCalls(benchmark::State& state, HostFunctionHandler handler,
                             const std::vector<std::string>& parameters) {
  const fmwrapper::Env env(1);
  const fmwrapper::Params params(parameters);
  fmwrapper::Result result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(handler(1, env.get(), params.get(), result.get()));
  }
  return result.Text();
}

// Times calls of `handler` against `board`, open as COM3; the benchmark is
// skipped when the board cannot be opened or answers other than `expected`.
inline void TimeCallsOnSerialBoard(benchmark::State& state, InstantBoard& board,
                                   HostFunctionHandler handler,
                                   const std::vector<std::string>& parameters,
                                   const std::string& expected) {
  const SerialBoardInPlugin plugged(board);
  if (!plugged.connected()) {
    state.SkipWithError("connect failed");
    return;
  }
  if (TimeCalls(state, handler, parameters) != expected) state.SkipWithError("wrong answer");
}

}  // namespace pinwright::bench
