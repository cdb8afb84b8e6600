// The host fails each of its calls in turn, with each of its two failures:
// nothing may reach the host, no host object may be left behind, and what
// the plug-in reports must still be one of its sound answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "board/script_events.h"
#include "handler_fixture.h"
#include "shell/last_errors.h"
#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

constexpr int32_t kHostErrors[] = {kHostErrorNoMemory, kHostErrorGeneral};
constexpr size_t kFunctionsAndSteps = 15;

class FailureSweep : public ShellTest {};

TEST_F(FailureSweep, InitEitherRegistersEverythingOrNothing) {
  ASSERT_EQ(Init(57), 57);
  const uint64_t calls = fmwrapper::CallCount();
  Shutdown();
  int refused = 0;
  for (uint64_t n = 1; n <= calls; ++n) {
    for (const int32_t code : kHostErrors) {
      SCOPED_TRACE("call " + std::to_string(n) + ", host error " + std::to_string(code));
      fmwrapper::Reset();
      fmwrapper::FailCall(n, code);
      const int64_t answer = Init(57);
      if (answer == -2) {
        ++refused;
        EXPECT_TRUE(fmwrapper::Registered().empty());
      } else {
        EXPECT_EQ(answer, 57);
        EXPECT_EQ(fmwrapper::Registered().size(), kFunctionsAndSteps);
      }
      Shutdown();
      EXPECT_EQ(fmwrapper::LiveObjects(), 0);
    }
  }
  EXPECT_GT(refused, 0);
}

TEST_F(FailureSweep, InitOnAHostThatFailsEveryCall) {
  for (uint64_t n = 1; n <= 1000; ++n) fmwrapper::FailCall(n, kHostErrorGeneral);
  EXPECT_EQ(Init(57), -2);
  EXPECT_TRUE(fmwrapper::Registered().empty());
  EXPECT_EQ(fmwrapper::LiveObjects(), 0);
  fmwrapper::Reset();
}

TEST_F(FailureSweep, ShutdownTakesBackAllButTheFailedUnregistration) {
  ASSERT_EQ(Init(57), 57);
  const uint64_t before = fmwrapper::CallCount();
  Shutdown();
  const uint64_t calls = fmwrapper::CallCount() - before;
  for (uint64_t n = 1; n <= calls; ++n) {
    for (const int32_t code : kHostErrors) {
      SCOPED_TRACE("call " + std::to_string(n) + ", host error " + std::to_string(code));
      fmwrapper::Reset();
      ASSERT_EQ(Init(57), 57);
      fmwrapper::FailCall(n, code);
      Shutdown();
      EXPECT_LE(fmwrapper::Registered().size(), 1u);
      EXPECT_EQ(fmwrapper::LiveObjects(), 0);
    }
  }
}

TEST_F(FailureSweep, GetStringNeedsNoHostCall) {
  TestRecord().sdkVersion = 57;
  const std::u16string name = GetString(128, 16);
  const std::u16string description = GetString(129, 1024);
  const std::u16string options = GetString(131, 12);
  fmwrapper::Reset();
  fmwrapper::FailCall(1, kHostErrorGeneral);
  EXPECT_EQ(GetString(128, 16), name);
  EXPECT_EQ(GetString(129, 1024), description);
  EXPECT_EQ(GetString(131, 12), options);
  EXPECT_EQ(fmwrapper::CallCount(), 0u);
  fmwrapper::Reset();
}

struct HandlerCase {
  const char* name;
  const char* function;
  std::vector<std::string> parameters;
  std::string answer;                  // the result when nothing fails
  int32_t code;                        // the last error when nothing fails
  std::vector<std::string> open = {};  // boards connected before each call
  // What the board receives when nothing fails, when the case checks it.
  std::vector<test::Bytes> commands = {};
};

// Names the case in a failure report instead of dumping its bytes.
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

// The calling file's name as the stand-in host gives it.
constexpr char kHostFileName[] = "Demo.fmp12";

const test::Bytes kLcdQuery = {0x04, 0x07, 0x0D, 0x0A, 0x00};

// The handlers that reach a board meet a scripted one in virtual time, which
// repeats every write, set and reboot command and says its display is on;
// each call starts from the same boards.
class HandlerFailureSweep : public test::HandlerTest<ShellTest>,
                            public ::testing::WithParamInterface<HandlerCase> {
 protected:
  static constexpr uint64_t kSession = 0xFA11ED00;

  HandlerFailureSweep() : HandlerTest(kSession) {
    board_.onWrite = [this](const test::Bytes& written) {
      if (written == kLcdQuery) return board_.Arrive({0x04, 0x07, 0x01, 0x0D, 0x0A});
      if (written[0] == 0x03 || written[0] == 0x05 || written[0] == 0x06) board_.Arrive(written);
    };
  }
  void Reopen(const std::vector<std::string>& ids) {
    manager_.openConnections.clear();
    for (const std::string& id : ids) {
      Connection connection(id);
      ASSERT_EQ(manager_.Connect(connection), 0);
    }
    board_.writes.clear();
    manager_.scriptEvents.clear();
  }
};

// A failing call either still gives the sound answer or "?" with -50 "Wrong
// Parameter"; the host's own objects are the only ones left. A board never
// receives a command other than the one the given values make: what it
// receives is the start of what it receives when nothing fails, and all of
// it when the call succeeds. Script events likewise.
TEST_P(HandlerFailureSweep, NothingEscapesAndNothingLeaks) {
  const HandlerCase& c = GetParam();
  ASSERT_EQ(Init(57), 57);
  const HostFunctionHandler handler = HandlerOf(c.function);
  ASSERT_NE(handler, nullptr);

  const auto run = [&](const std::vector<std::pair<uint64_t, int32_t>>& failures) {
    Reopen(c.open);
    fmwrapper::Reset();
    const fmwrapper::Env env(kSession);
    const fmwrapper::Params params(c.parameters);
    fmwrapper::Result result;
    for (const auto& [n, code] : failures) fmwrapper::FailCall(n, code);
    EXPECT_EQ(handler(1, env.get(), params.get(), result.get()), 0);
    EXPECT_EQ(fmwrapper::LiveObjects(), 3) << "the handler left host objects behind";
    const uint64_t calls = fmwrapper::CallCount();
    const std::string answer = result.Text();
    fmwrapper::Reset();  // drops a failure that fell on the handler's last delete
    return std::make_pair(calls, answer);
  };
  const auto expectCommands = [&](bool succeeded) {
    if (c.commands.empty()) return;
    const std::vector<test::Bytes>& sent = board_.writes;
    ASSERT_LE(sent.size(), c.commands.size()) << "more commands than the given values make";
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), c.commands.begin()))
        << "a command that the given values do not make";
    if (succeeded) {
      EXPECT_EQ(sent.size(), c.commands.size()) << "a success without its command";
    }
  };

  // An event is queued with the file the host names, or not at all.
  const auto expectEvents = [&](bool succeeded) {
    const std::deque<ScriptEvent>& queue = manager_.scriptEvents;
    if (!succeeded) {
      EXPECT_TRUE(queue.empty()) << "a failed call changed the events";
    }
    for (const ScriptEvent& event : queue) EXPECT_EQ(event.fileName, kHostFileName);
  };

  RecordLastError(kSession, {1, "before"});
  const auto [calls, soundAnswer] = run({});
  ASSERT_GT(calls, 0u);
  ASSERT_EQ(soundAnswer, c.answer) << "nothing failing";
  ASSERT_EQ(FindLastError(kSession).value_or(LastErrorEntry{}).code, c.code);
  expectCommands(true);
  expectEvents(true);
  for (uint64_t n = 1; n <= calls; ++n) {
    for (const int32_t code : kHostErrors) {
      SCOPED_TRACE("call " + std::to_string(n) + ", host error " + std::to_string(code));
      RecordLastError(kSession, {1, "before"});
      const std::string answer = run({{n, code}}).second;
      const std::optional<LastErrorEntry> last = FindLastError(kSession);
      ASSERT_TRUE(last.has_value());
      const bool sound = answer == c.answer && last->code != -50;
      expectCommands(sound && c.code == 0);
      expectEvents(sound);
      if (sound) {
        EXPECT_EQ(last->code, c.code);
      } else {
        EXPECT_EQ(answer, "?");
        EXPECT_EQ(last->code, -50);
        // A connectionID the host failed to hand over reads as empty.
        EXPECT_TRUE(last->message == "Wrong Parameter" ||
                    last->message == "connectionID cannot be empty string")
            << last->message;
      }
    }
  }

  // A host that fails every call: the failure report fails too and is dropped.
  std::vector<std::pair<uint64_t, int32_t>> every;
  for (uint64_t n = 1; n <= 200; ++n) every.emplace_back(n, kHostErrorGeneral);
  run(every);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, HandlerFailureSweep,
    ::testing::Values(
        HandlerCase{"VersionLong", "Arduino_Version", {"long"}, "Pinwright 1.0", 1},
        HandlerCase{"VersionAutoUpdate", "Arduino_Version", {"AutoUpdate"}, "01000016", 1},
        HandlerCase{"SetScriptEvent",
                    "Arduino_SetScriptEvent",
                    {"COM3", "onInputChange", "Script", "7", "2.5", "0"},
                    "0",
                    0},
        HandlerCase{"Connect", "Arduino_Connect", {"COM3", "7"}, "0", 0},
        HandlerCase{"ConnectTwice", "Arduino_Connect", {"COM3"}, "?", -21, {"COM3"}},
        HandlerCase{"Disconnect", "Arduino_Disconnect", {"COM3"}, "0", 0, {"COM3"}},
        HandlerCase{"Reboot", "Arduino_Reboot", {"COM3"}, "0", 0, {"COM5", "COM3"}},
        HandlerCase{"SetText",
                    "Arduino_Set",
                    {"wifiPassword", "MyS3cret", "COM3"},
                    "MyS3cret",
                    0,
                    {"COM3"},
                    {{0x05, 0x08, 0x00, 'M', 'y', 'S', '3', 'c', 'r', 'e', 't', 0x00, 0x0D, 0x0A}}},
        HandlerCase{"WriteDisplay",
                    "Arduino_Write",
                    {"COM3", "displayString", "2", "Hi"},
                    "0",
                    0,
                    {"COM3"},
                    {kLcdQuery, {0x03, 0x04, 0x02, 'H', 'i', 0x00, 0x0D, 0x0A}}},
        HandlerCase{"WriteEepromText",
                    "Arduino_Write",
                    {"COM3", "eeprom", "text", "10", "3", "hello"},
                    "0",
                    0,
                    {"COM3"},
                    {{0x03, 0x05, 0x00, 0x0A, 0x00, 0x03, 'h', 'e', 'l', 0x0D, 0x0A}}},
        HandlerCase{"WriteSpi",
                    "Arduino_Write",
                    {"COM3", "spi", "10", "0x1F;017;9"},
                    "0",
                    0,
                    {"COM3"},
                    {{0x03, 0x07, 0x0A, 0x1F, 0x0F, 0x09, 0x0D, 0x0A}}}),
    CaseName());

}  // namespace
}  // namespace pinwright::testing
