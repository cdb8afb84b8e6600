// Arduino_SetScriptEvent through the stand-in host, and the events it sets
// served from the host's idle messages, with the plug-in's manager on a
// scripted board in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "functions/handlers.h"
#include "handler_fixture.h"
#include "shell/last_errors.h"
#include "shell_test_host.h"

namespace pinwright {
namespace {

using test::Bytes;

class SetScriptEvent : public test::HandlerTest<testing::ShellTest> {
 protected:
  SetScriptEvent() : HandlerTest(kSession) {}

  // The handler's result; the last error goes to lastCode_.
  std::string Call(const std::vector<std::string>& parameters) {
    const std::string answer = HandlerTest::Call(Arduino_SetScriptEvent, parameters);
    const std::optional<LastErrorEntry> last = FindLastError(kSession);
    lastCode_ = last ? last->code : 1;
    lastMessage_ = last ? last->message : "";
    return answer;
  }
  // The queue as "id/event/script/file/pin/change/threshold" lines.
  std::string Queue() const {
    std::string queue;
    for (const ScriptEvent& e : manager_.scriptEvents) {
      queue += e.connectionID + "/" + e.eventName + "/" + e.scriptName + "/" + e.fileName + "/" +
               std::to_string(e.pin) + "/" + std::to_string(e.changeAmount) + "/" +
               std::to_string(e.threshold) + "\n";
    }
    return queue;
  }

  static constexpr uint64_t kSession = 0x5C41;
  int32_t lastCode_ = 1;
  std::string lastMessage_;
};

TEST_F(SetScriptEvent, ParametersMakeTheEvent) {
  fmwrapper::SetFileName("Plant.fmp12");
  const struct {
    std::vector<std::string> parameters;
    const char* queued;  // empty: refused with -50
  } cases[] = {
      {{"COM3", "onInputChange", "Door"},
       "COM3/oninputchange/Door/Plant.fmp12/0/1.000000/0.000000\n"},
      {{"", "ONSENSORCHANGE", "S"}, "/onsensorchange/S/Plant.fmp12/14/1.000000/0.000000\n"},
      {{"COM3", "onsensorchange", "S", "A2"},
       "COM3/onsensorchange/S/Plant.fmp12/16/1.000000/0.000000\n"},
      {{"COM3", "onsensorchange", "S", "16", "2.5V"},
       "COM3/onsensorchange/S/Plant.fmp12/16/2.500000/0.000000\n"},
      {{"COM3", "onsensorchange", "S", "a5", " 0.5", "-3e2 volts"},
       "COM3/onsensorchange/S/Plant.fmp12/19/0.500000/-300.000000\n"},
      {{"COM3", "oninputchange", "S", "13"},
       "COM3/oninputchange/S/Plant.fmp12/13/1.000000/0.000000\n"},
      // A text cut by a NUL unit at its start is empty, not a failed read.
      {{std::string("\0COM3", 5), "oninputchange", "S"},
       "/oninputchange/S/Plant.fmp12/0/1.000000/0.000000\n"},
      {{"COM3", "onsensorchange", "S", "5"}, ""},
      {{"COM3", "oninputchange", "S", "14"}, ""},
      {{"COM3", "oninputchange", "S", "A0"}, ""},
      {{"COM3", "oninputchange", "S", ""}, ""},
      {{"COM3", "oninputchange", "S", "3", ""}, ""},
      {{"COM3", "oninputchange", "S", "3", "1", "V2"}, ""},
      {{"COM3", "temperature", "S"}, ""},
      {{"COM3", "oninputchange"}, ""},
      {{"COM3", "oninputchange", "S", "3", "1", "0", "x"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    manager_.scriptEvents.clear();
    const std::string answer = Call(c.parameters);
    EXPECT_EQ(Queue(), c.queued);
    if (*c.queued != '\0') {
      EXPECT_EQ(answer, "0");
      EXPECT_EQ(lastCode_, 0);
    } else {
      EXPECT_EQ(answer, "?");
      EXPECT_EQ(lastCode_, -50);
      EXPECT_EQ(lastMessage_, "Wrong Parameter");
    }
  }
}

TEST_F(SetScriptEvent, AnEmptyScriptNameRemoves) {
  const auto queueThree = [&] {
    manager_.scriptEvents.clear();
    ASSERT_EQ(Call({"COM3", "oninputchange", "A"}), "0");
    ASSERT_EQ(Call({"COM3", "oninputchange", "A"}), "0") << "no duplicate check";
    ASSERT_EQ(Call({"COM5", "onsensorchange", "B"}), "0");
  };
  const struct {
    std::vector<std::string> parameters;
    const char* answer;
    size_t left;
  } cases[] = {
      {{"all", "ONSENSORCHANGE", ""}, "0", 0},
      {{"", "", ""}, "0", 0},
      {{"COM3", "", ""}, "0", 1},
      {{"COM5", "onInputChange", ""}, "0", 3},
      {{"COM5", "OnSensorChange", ""}, "0", 2},
      {{"all", "temperature", ""}, "?", 3},
      {{"all", "", "", "A6"}, "?", 3},
      {{"all", "", "", "3", "x"}, "?", 3},
      {{"all", "oninputchange", "", "A0", "1", "1"}, "0", 0},
      {{"all", "", std::string("\0Door", 5)}, "0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    queueThree();
    EXPECT_EQ(Call(c.parameters), c.answer);
    EXPECT_EQ(manager_.scriptEvents.size(), c.left);
  }
}

// The host fails each of its calls in turn: the answer is "?" with -50 and
// the queue as it was, or the call did just what it does when nothing fails
// (a failure while the script name is read never turns into a removal).
TEST_F(SetScriptEvent, AHostFailureLeavesTheQueueAsItWas) {
  const struct {
    std::vector<std::string> parameters;
    size_t after;  // events left when nothing fails
  } cases[] = {
      {{"COM3", "oninputchange", "Door", "7", "1", "0"}, 2},
      {{"COM3", "OnInputChange", "", "7", "1", "0"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    const auto run = [&](uint64_t failing) {
      manager_.scriptEvents.clear();
      Call({"COM3", "oninputchange", "Window"});
      fmwrapper::Reset();
      if (failing > 0) fmwrapper::FailCall(failing, 2);
      const std::string answer = Call(c.parameters);
      const uint64_t calls = fmwrapper::CallCount();
      fmwrapper::Reset();
      return std::make_pair(answer, calls);
    };
    const auto [answer, calls] = run(0);
    ASSERT_EQ(answer, "0");
    ASSERT_EQ(manager_.scriptEvents.size(), c.after);
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n));
      if (run(n).first == "?") {
        EXPECT_EQ(manager_.scriptEvents.size(), 1u);
        EXPECT_EQ(manager_.scriptEvents.front().scriptName, "Window");
        EXPECT_EQ(lastCode_, -50);
      } else {
        EXPECT_EQ(manager_.scriptEvents.size(), c.after);
      }
    }
  }
}

// From the host's side: the event set by the handler is polled on idle
// messages of types 0 and 1 and starts its script in the file that set it.
TEST_F(SetScriptEvent, IdleMessagesStartTheScript) {
  ASSERT_EQ(testing::Init(57), 57);
  uint8_t level = 0;
  board_.onWrite = [&](const Bytes& command) {
    if (command.size() == 5 && command[0] == 0x02) {
      board_.Arrive({0x02, 0x01, command[2], level, 0x0D, 0x0A});
    }
  };
  Connection connection("COM3");
  ASSERT_EQ(manager_.Connect(connection), 0);
  fmwrapper::SetFileName("Plant.fmp12");
  ASSERT_EQ(Call({"COM3", "oninputchange", "Door opened", "7"}), "0");

  testing::Send(kHostMessageIdle, 0);
  EXPECT_TRUE(fmwrapper::ScriptStarts().empty()) << "0 is no change from 0";
  level = 1;
  testing::Send(kHostMessageIdle, 2);
  EXPECT_TRUE(fmwrapper::ScriptStarts().empty()) << "idle type 2 polls nothing";
  testing::Send(kHostMessageIdle, 1);
  EXPECT_EQ(fmwrapper::ScriptStarts(),
            (std::vector<fmwrapper::ScriptStart>{{"Plant.fmp12", "Door opened", "COM3\r7\r1", 0}}));

  // A host that fails the script start: the next idle message tries again.
  ASSERT_EQ(Call({"all", "", ""}), "0");
  ASSERT_EQ(Call({"COM3", "oninputchange", "Door opened", "7"}), "0");
  fmwrapper::FailCall(3, 2);
  testing::Send(kHostMessageIdle, 0);
  EXPECT_EQ(fmwrapper::ScriptStarts().size(), 1u);
  testing::Send(kHostMessageIdle, 0);
  EXPECT_EQ(fmwrapper::ScriptStarts().size(), 2u);
}

}  // namespace
}  // namespace pinwright
