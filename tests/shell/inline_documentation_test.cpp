// Arduino_Set "inlinedocumentation": the switch, and the whole function table
// registered again from inside that very call, as the host then lists it.
#include "shell/inline_documentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/function_table.h"
#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

// Switches inline documentation through whatever Arduino_Set handler the host currently lists,
// then inspects the prototypes the host holds.
class InlineDocumentation : public ShellTest {
 protected:
  void TearDown() override {
    // Documentation is turned back on before ShellTest's Shutdown, so a test that switched it off
    // leaves later tests the default.
    SetInlineDocumentation();
    ShellTest::TearDown();
  }

  std::string SetDocumentation(const std::string& value) {
    // The handler is looked up again on every call, because each switch unregisters and
    // re-registers every function, so an earlier handler may no longer be listed.
    const HostFunctionHandler handler = HandlerOf("Arduino_Set");
    EXPECT_NE(handler, nullptr);
    if (handler == nullptr) return {};
    const fmwrapper::Env env(1);
    const fmwrapper::Params params(std::vector<std::string>{"InlineDocumentation", value});
    fmwrapper::Result result;
    // The first argument is Arduino_Set's function id, 4, and an answer of 0 means the host call
    // succeeded.
    EXPECT_EQ(handler(4, env.get(), params.get(), result.get()), 0);
    return result.Text();
  }

  // Whether the host now lists every function with its description.
  static void ExpectDescriptions(bool on) {
    size_t functions = 0;
    for (const fmwrapper::RegisteredEntry& entry : fmwrapper::Registered()) {
      if (entry.isStep) continue;
      ++functions;
      const bool documented = entry.prototype.find("\n/*\n") != std::string::npos;
      EXPECT_EQ(documented, on) << entry.name;
      EXPECT_EQ(entry.prototype.back(), on ? '/' : ')') << entry.name;
    }
    EXPECT_EQ(functions, Functions().size());
  }
};

// Takes back newest first, with each function's unregistration followed by that of step id 200
// above it, for example F-10 then S-210.
const std::vector<std::string> kTakenBack = {"F-10", "S-210", "F-9", "S-209", "F-8", "S-208",
                                             "F-7",  "S-207", "F-6", "S-206", "F-5", "S-205",
                                             "F-4",  "S-204", "F-3", "S-203", "F-1", "S-201"};
// Then registers again in the same order as Init at version 57, each step directly after its
// function.
const std::vector<std::string> kRegisteredAgain = {"F+1",   "F+3",   "F+4",   "S+204", "F+5",
                                                   "F+6",   "S+206", "F+7",   "S+207", "F+8",
                                                   "S+208", "F+9",   "S+209", "F+10",  "S+210"};

TEST_F(InlineDocumentation, OffAndOnRegisterEveryFunctionAgain) {
  ASSERT_EQ(Init(57), 57);
  ExpectDescriptions(true);

  size_t from = fmwrapper::RegistryEvents().size();
  // The whole take-back and re-registration happens inside this one Arduino_Set call.
  EXPECT_EQ(SetDocumentation("off"), "off");
  EXPECT_FALSE(IsInlineDocumentationOn());
  std::vector<std::string> expected = kTakenBack;
  expected.insert(expected.end(), kRegisteredAgain.begin(), kRegisteredAgain.end());
  EXPECT_EQ(Replay(from), expected);
  ExpectDescriptions(false);
  // 15 is the nine functions plus the six steps.
  EXPECT_EQ(fmwrapper::Registered().size(), 15U);

  from = fmwrapper::RegistryEvents().size();
  // The answer comes from the re-registered handler, since the one looked up before the call was
  // unregistered during it.
  EXPECT_EQ(SetDocumentation("on"), "on") << "the newly registered handler serves";
  EXPECT_TRUE(IsInlineDocumentationOn());
  EXPECT_EQ(Replay(from), expected);
  ExpectDescriptions(true);
}

TEST_F(InlineDocumentation, AnyOtherValueChangesNothing) {
  ASSERT_EQ(Init(57), 57);
  const size_t from = fmwrapper::RegistryEvents().size();
  // Only exact lowercase "on" and "off" are accepted. Each of these answers "?" and re-registers
  // nothing.
  for (const char* value : {"On", "OFF", "", "off ", "1"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(SetDocumentation(value), "?");
    EXPECT_TRUE(IsInlineDocumentationOn());
  }
  EXPECT_TRUE(Replay(from).empty());
}

TEST_F(InlineDocumentation, OldHostsGetBarePrototypesAndNoSteps) {
  // At version 55 no steps are registered, so after switching off, the host lists only the
  // functions.
  ASSERT_EQ(Init(55), 57);
  EXPECT_EQ(SetDocumentation("off"), "off");
  ExpectDescriptions(false);
  EXPECT_EQ(fmwrapper::Registered().size(), Functions().size()) << "no step below version 57";
}

}  // namespace
}  // namespace pinwright::testing
