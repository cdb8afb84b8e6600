// Registration of the function table as the host sees it, replayed from the
// stand-in host's registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/function_table.h"
#include "shell/inline_documentation.h"
#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

using fmwrapper::RegistryEvent;

struct ExpectedFunction {
  int16_t id;
  const char* name;
  const char* prototype;
  int16_t minArgs;
  int16_t maxArgs;
  const char* stepName;  // null: no step
};

// Has one row per function, in registration order, with no id 2. A non-null stepName is registered
// as step id+200 right after its function.
const ExpectedFunction kExpected[] = {
    {1, "Arduino_Version", "Arduino_Version( { versionFormat } )", 0, 1, nullptr},
    {3, "Arduino_Get", "Arduino_Get( what { ; connectionID ; more ; index } )", 1, 4, nullptr},
    {4, "Arduino_Set", "Arduino_Set( what ; value { ; connectionID  { ; index } )", 2, 4,
     "Arduino Set"},
    {5, "Arduino_Read", "Arduino_Read( connectionID ; valueID { ; param1 ... } )", 0, -1, nullptr},
    {6, "Arduino_Write", "Arduino_Write( connectionID ; valueID { ; param1 ... } )", 0, -1,
     "Arduino Write"},
    {7, "Arduino_Connect", "Arduino_Connect( connectionID )", 1, 1, "Arduino Connect"},
    {8, "Arduino_Disconnect", "Arduino_Disconnect( connectionID )", 1, 1, "Arduino Disconnect"},
    {9, "Arduino_SetScriptEvent",
     "Arduino_SetScriptEvent( connectionID ; event/time ; scriptName { ; index { ; changeAmount { "
     "; threshold } } } )",
     3, 6, "Arduino SetScriptEvent"},
    {10, "Arduino_Reboot", "Arduino_Reboot( connectionID )", 1, 1, "Arduino Reboot"},
};

const std::vector<std::string> kFunctionsOnly = {"F+1", "F+3", "F+4", "F+5", "F+6",
                                                 "F+7", "F+8", "F+9", "F+10"};
// From version 57, each step directly follows its function; below 57 only the functions are
// registered.
const std::vector<std::string> kFunctionsAndSteps = {"F+1",   "F+3",   "F+4",   "S+204", "F+5",
                                                     "F+6",   "S+206", "F+7",   "S+207", "F+8",
                                                     "S+208", "F+9",   "S+209", "F+10",  "S+210"};

// The step prototype checked for functions 7, 8 and 10, the three that take only a connectionID.
const char kConnectionStep[] =
    "<pluginstep> <parameter type=\"target\" label=\"Result\"/> <parameter id=\"0\" "
    "type=\"calc\" label=\"connectionID\" showinline=\"true\"/> </pluginstep>";

class Registration : public ShellTest {};

// Pins each description's length and the order of Functions() by id, so editing a description text
// means updating this table too.
TEST_F(Registration, DescriptionsHaveTheirDocumentedLengths) {
  const std::vector<std::pair<int16_t, size_t>> lengths = {
      {1, 197}, {3, 470}, {4, 497}, {5, 334}, {6, 258}, {7, 118}, {8, 124}, {9, 494}, {10, 79}};
  ASSERT_EQ(Functions().size(), lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_EQ(Functions()[i].id, lengths[i].first);
    EXPECT_EQ(std::string(Functions()[i].description).size(), lengths[i].second)
        << "function " << lengths[i].first;
  }
}

struct VersionCase {
  int16_t sdkVersion;
  bool descriptions;
  bool steps;
};

class RegistrationByVersion : public ShellTest,
                              public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RegistrationByVersion, RegistersTheTableAsTheHostVersionAllows) {
  const VersionCase& c = GetParam();
  // Init answers 57 whatever version the host reports, from 50 to 255.
  ASSERT_EQ(Init(c.sdkVersion), 57);
  EXPECT_EQ(Replay(), c.steps ? kFunctionsAndSteps : kFunctionsOnly);

  // next walks the events strictly in order, so a step must come immediately after its function.
  size_t next = 0;
  const std::vector<RegistryEvent> events = fmwrapper::RegistryEvents();
  for (const ExpectedFunction& want : kExpected) {
    SCOPED_TRACE(want.name);
    ASSERT_LT(next, events.size());
    const RegistryEvent& function = events[next++];
    EXPECT_EQ(function.pluginId, "KTLV");
    EXPECT_EQ(function.name, want.name);
    EXPECT_EQ(function.minArgs, want.minArgs);
    EXPECT_EQ(function.maxArgs, want.maxArgs);
    EXPECT_EQ(function.flags, 0xFF01u);
    EXPECT_EQ(function.answer, 0);
    std::string prototype = want.prototype;
    // From version 55 the prototype has the function's description appended; at 54 and below it
    // stays bare.
    if (c.descriptions) {
      for (const FunctionRow& row : Functions()) {
        if (row.id == want.id) prototype += row.description;
      }
    }
    EXPECT_EQ(function.prototype, prototype);
    if (c.steps && want.stepName != nullptr) {
      ASSERT_LT(next, events.size());
      const RegistryEvent& step = events[next++];
      // A step's id is its function's plus 200, for example 7 gives 207, and it shares its
      // function's handler.
      EXPECT_EQ(step.id, want.id + 200);
      EXPECT_EQ(step.name, want.stepName);
      EXPECT_EQ(step.description, "");
      EXPECT_EQ(step.flags, 0xFF007Eu);
      EXPECT_EQ(step.handler, function.handler);
      if (want.id == 7 || want.id == 8 || want.id == 10) {
        EXPECT_EQ(step.prototype, kConnectionStep);
      }
    }
  }
}

// The versions bracket each change: 54 and 55 for descriptions, 56 and 57 for steps, with 255 as a
// high value.
INSTANTIATE_TEST_SUITE_P(
    HostVersions, RegistrationByVersion,
    ::testing::Values(VersionCase{50, false, false}, VersionCase{54, false, false},
                      VersionCase{55, true, false}, VersionCase{56, true, false},
                      VersionCase{57, true, true}, VersionCase{255, true, true}));

TEST_F(Registration, WithoutInlineDocumentationPrototypesAreBare) {
  ClearInlineDocumentation();
  const int64_t answer = Init(57);
  // Turned back on before the ASSERT, so a failing assertion cannot return early and leave
  // documentation off for later tests.
  SetInlineDocumentation();
  ASSERT_EQ(answer, 57);
  size_t checked = 0;
  for (const RegistryEvent& event : fmwrapper::RegistryEvents()) {
    // Only function registrations are compared; step registrations are skipped.
    if (event.kind != RegistryEvent::kRegisterFunction) continue;
    EXPECT_EQ(event.prototype, kExpected[checked++].prototype);
  }
  EXPECT_EQ(checked, std::size(kExpected));
}

struct RefusalCase {
  const char* name;
  int16_t sdkVersion;
  int16_t refusedId;
  std::vector<std::string> events;
};

class RegistrationRefused : public ShellTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RegistrationRefused, TakesBackEverythingNewestFirst) {
  const RefusalCase& c = GetParam();
  // Makes the host refuse the registration of refusedId.
  fmwrapper::RefuseRegistration(c.refusedId, 3);
  // Init answers -2 on refusal.
  EXPECT_EQ(Init(c.sdkVersion), -2);
  // The refused registration still appears as an attempt, and then every earlier function comes
  // off newest first. At 55 and 57 each is followed by its step id, except a step whose own
  // registration was refused; at 54 no step ids appear. FirstFunction has nothing to take back.
  EXPECT_EQ(Replay(), c.events);
  EXPECT_TRUE(fmwrapper::Registered().empty());
  // A failed Init leaves the plug-in uninitialised: idle time polls nothing.
  EXPECT_EQ(CountPolls([] { Send(kHostMessageIdle, 0); }), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationRefused,
    ::testing::Values(
        RefusalCase{"FirstFunction", 57, 1, {"F+1"}},
        RefusalCase{
            "ConnectStep", 57, 207, {"F+1", "F+3",   "F+4", "S+204", "F+5",   "F+6",  "S+206",
                                     "F+7", "S+207", "F-7", "F-6",   "S-206", "F-5",  "S-205",
                                     "F-4", "S-204", "F-3", "S-203", "F-1",   "S-201"}},
        RefusalCase{"ReadOnOldHost", 54, 5, {"F+1", "F+3", "F+4", "F+5", "F-4", "F-3", "F-1"}},
        RefusalCase{"LastFunctionWithDescriptions",
                    55,
                    10,
                    {"F+1",   "F+3",   "F+4",   "F+5",   "F+6",   "F+7",   "F+8",  "F+9",   "F+10",
                     "F-9",   "S-209", "F-8",   "S-208", "F-7",   "S-207", "F-6",  "S-206", "F-5",
                     "S-205", "F-4",   "S-204", "F-3",   "S-203", "F-1",   "S-201"}}),
    CaseName());

TEST_F(Registration, ShutdownUnregistersEveryFunctionAndStepWhateverTheVersion) {
  ASSERT_EQ(Init(54), 57);
  const size_t registered = fmwrapper::RegistryEvents().size();
  Shutdown();
  std::vector<std::string> unregistered = Replay();
  // Drops the registration events, so only Shutdown's remain.
  unregistered.erase(unregistered.begin(), unregistered.begin() + registered);
  // Even at version 54, where no step was registered, each function's unregistration is followed
  // by that of its step id, newest first.
  EXPECT_EQ(unregistered,
            (std::vector<std::string>{"F-10", "S-210", "F-9", "S-209", "F-8", "S-208", "F-7",
                                      "S-207", "F-6", "S-206", "F-5", "S-205", "F-4", "S-204",
                                      "F-3", "S-203", "F-1", "S-201"}));
  EXPECT_TRUE(fmwrapper::Registered().empty());
}

}  // namespace
}  // namespace pinwright::testing
