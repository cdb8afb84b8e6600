// Arduino_Version in every format, called as the host calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/results.h"
#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

#if defined(_WIN32)
// The answer expected for the "platform" format depends on the system the test is built for.
constexpr char kPlatform[] = "Windows";
#else
constexpr char kPlatform[] = "Linux";
#endif

class Version : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The handler is looked up only after Init with 57 has answered 57; any other answer ends the
    // test here.
    ASSERT_EQ(Init(57), 57);
    handler_ = HandlerOf("Arduino_Version");
    ASSERT_NE(handler_, nullptr);
  }

  HostFunctionHandler handler_ = nullptr;
};

// The cases show three things. The format word is matched without regard to case. A missing, empty
// or unknown word gives the short form. Only the first parameter counts.
TEST_F(Version, AnswersEveryFormatAsText) {
  const struct {
    std::vector<std::string> parameters;
    std::string answer;
  } cases[] = {
      {{}, "1.0"},
      {{"short"}, "1.0"},
      {{"long"}, "Pinwright 1.0"},
      {{"LoNg"}, "Pinwright 1.0"},
      {{"platform"}, kPlatform},
      {{"autoupdate"}, "01000016"},
      {{"AUTOUPDATE"}, "01000016"},
      {{""}, "1.0"},
      {{"version"}, "1.0"},
      {{"2"}, "1.0"},
      {{"short", "long"}, "1.0"},  // only the first parameter is read
      {{"long", "whatever"}, "Pinwright 1.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters.empty() ? "(none)" : c.parameters[0]);
    const fmwrapper::Env env(77);
    const fmwrapper::Params params(c.parameters);
    fmwrapper::Result result;
    // Every format answers 0 and sets text, never a number.
    EXPECT_EQ(handler_(1, env.get(), params.get(), result.get()), 0);
    EXPECT_EQ(result.Text(), c.answer);
    EXPECT_EQ(result.DataType(), kHostDataText);
  }
}

TEST_F(Version, LeavesTheLastErrorAlone) {
  const fmwrapper::Env env(78);
  fmwrapper::Result result;
  // An error set beforehand on the same session must still be the last error after Arduino_Version
  // succeeds.
  SetFunctionResult(-50, "connectionID cannot be empty string", result.get(), env.get());
  const fmwrapper::Params params(std::vector<std::string>{"long"});
  handler_(1, env.get(), params.get(), result.get());
  EXPECT_EQ(result.Text(), "Pinwright 1.0");
  fmwrapper::Result message;
  GetLastErrorMessage(env.get(), message.get());
  EXPECT_EQ(message.Text(), "connectionID cannot be empty string");
}

}  // namespace
}  // namespace pinwright::testing
