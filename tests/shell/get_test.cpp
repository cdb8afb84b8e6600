// Arduino_Get's answers from the plug-in's own state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/results.h"
#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

// Each test runs against an initialised plug-in and calls Arduino_Get's registered handler
// directly under session 91.
class Get : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(Init(57), 57);
    handler_ = HandlerOf("Arduino_Get");
    ASSERT_NE(handler_, nullptr);
  }

  std::string Call(const std::vector<std::string>& parameters) {
    const fmwrapper::Params params(parameters);
    fmwrapper::Result result;
    // The handler returns 0 even on failure; failures show as "?" and in the session's last error.
    EXPECT_EQ(handler_(3, env_.get(), params.get(), result.get()), 0);
    return result.Text();
  }

  // Reading the last error does not change it, so both halves report the same outcome.
  std::string LastError() { return Call({"lastError"}) + " " + Call({"lastErrorMessage"}); }

  const fmwrapper::Env env_{91};
  HostFunctionHandler handler_ = nullptr;
};

TEST_F(Get, ReadsTheLastErrorWithoutChangingIt) {
  EXPECT_EQ(LastError(), "0 No error") << "a session without an outcome";
  // An empty message is stored, yet the message read back is the standard text for -21.
  SetFunctionResult(-21, "", fmwrapper::Result().get(), env_.get());
  for (const char* selector : {"LastError", "LASTERROR", "lasterror"}) {
    // Selectors match regardless of case; extra parameters are ignored.
    EXPECT_EQ(Call({selector}), "-21") << selector;
  }
  EXPECT_EQ(Call({"lastErrorMessage", "COM3", "more", "index"}), "Device is already connected");
}

TEST_F(Get, ConnectedDevicesWithNothingOpenIsEmptyAndASuccess) {
  SetFunctionResult(-20, "", fmwrapper::Result().get(), env_.get());
  EXPECT_EQ(Call({"connectedDevices"}), "");
  // Even a selector that returns nothing counts as a success and clears the earlier -20.
  EXPECT_EQ(LastError(), "0 No error");
}

TEST_F(Get, RefusesWhatIsNoSelectorAndBoardQueriesWithoutABoard) {
  const struct {
    std::vector<std::string> parameters;
    std::string lastError;
  } cases[] = {
      {{}, "-50 Selector not recognized"},
      {{"nonsense"}, "-50 Selector not recognized"},
      {{"last error"}, "-50 Selector not recognized"},
      {{"firmwareVersion"}, "-20 Device is not connected"},
      {{"pinSetting", "-1", "A0"}, "-20 Device is not connected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters.empty() ? "(none)" : c.parameters[0]);
    EXPECT_EQ(Call(c.parameters), "?");
    EXPECT_EQ(LastError(), c.lastError);
  }
}

}  // namespace
}  // namespace pinwright::testing
