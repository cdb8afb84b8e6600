// What the handler tests share: the plug-in's own manager on a scripted
// board in virtual time, called through the stand-in host for one session.
// After each test the manager holds nothing and is back on the real services.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "fakes.h"
#include "fmwrapper_control.h"
#include "shell/host_api.h"
#include "shell/results.h"

namespace pinwright::test {

// `Base` is ::testing::Test or a fixture of the shell's tests.
template <typename Base = ::testing::Test>
class HandlerTest : public Base {
 protected:
  explicit HandlerTest(uint64_t session) : env_(session) { manager_.UseServices(board_, clock_); }
  ~HandlerTest() override {
    manager_.scriptEvents.clear();
    manager_.openConnections.clear();
    manager_.knownDevices.clear();
    manager_.UseServices(PlatformTransport(), SystemClock());
  }

  // Calls a handler; answers its result text. The handler must answer 0.
  std::string Call(HostFunctionHandler handler, const std::vector<std::string>& parameters) {
    const fmwrapper::Params params(parameters);
    fmwrapper::Result result;
    EXPECT_EQ(handler(1, env_.get(), params.get(), result.get()), 0);
    return result.Text();
  }
  // The session's last error, as Arduino_Get reports it.
  std::string LastErrorCode() {
    fmwrapper::Result result;
    GetLastErrorCode(env_.get(), result.get());
    return result.Text();
  }
  std::string LastErrorMessage() {
    fmwrapper::Result result;
    GetLastErrorMessage(env_.get(), result.get());
    return result.Text();
  }
  void ExpectLastError(const std::string& code, const std::string& message) {
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_EQ(LastErrorMessage(), message);
  }

  const fmwrapper::Env env_;
  VirtualClock clock_;
  ScriptedTransport board_;
  DeviceManager& manager_ = DeviceManager::Instance();
};

}  // namespace pinwright::test
