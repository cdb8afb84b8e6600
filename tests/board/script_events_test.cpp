// The script-event queue and its idle-time poll, in virtual time against a
// scripted board: one event served per poll, the change rule, the script's
// parameter, and what happens to an event whose poll fails.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "board/pins.h"
#include "fakes.h"

namespace pinwright {
namespace {

using test::Bytes;
using test::ScriptedTransport;
using test::VirtualClock;

// One host request to start a script, as the fixture's starter received it.
struct Start {
  std::string fileName;
  std::string scriptName;
  std::string parameter;
  uint8_t control;
};

// Every event built here names the file "Plant.fmp12", so a start's file name shows it came from
// the event; change amount, threshold and last value keep the ScriptEvent defaults.
ScriptEvent Event(const std::string& id, const std::string& name, int32_t pin,
                  const std::string& script = "Changed") {
  ScriptEvent event;
  event.connectionID = id;
  event.eventName = name;
  event.scriptName = script;
  event.fileName = "Plant.fmp12";
  event.pin = pin;
  return event;
}

// Runs the device manager in virtual time against a scripted board that answers pin reads from
// readings_, with a host starter that records each start it is asked for.
class ScriptEvents : public ::testing::Test {
 protected:
  ScriptEvents() {
    // The board answers each pin read with the next scripted reading.
    board_.onWrite = [&](const Bytes& command) {
      // Only a five-byte command starting 02 counts as a pin read; any other write, or a read once
      // readings_ is empty, gets no reply.
      if (command.size() != 5 || command[0] != 0x02 || readings_.empty()) return;
      const int reading = readings_.front();
      readings_.pop_front();
      // A digital read gets a one-byte level. An analog read gets two bytes, high then low: 512
      // goes out as 02 00.
      if (command[1] == 0x01) {
        board_.Arrive({0x02, 0x01, command[2], static_cast<uint8_t>(reading), 0x0D, 0x0A});
      } else {
        board_.Arrive({0x02, 0x02, command[2], static_cast<uint8_t>(reading >> 8),
                       static_cast<uint8_t>(reading), 0x0D, 0x0A});
      }
    };
    // Throws while startFails_ is set, so a start that fails records nothing; otherwise it records
    // the start and returns hostAnswer_ as the host's code.
    starter_ = [&](const std::string& file, const std::string& script, const std::string& parameter,
                   uint8_t control) -> uint16_t {
      if (startFails_) throw std::runtime_error("host failure");
      starts_.push_back({file, script, parameter, control});
      return hostAnswer_;
    };
  }

  // The ASSERT only ends this helper, not the test that calls it.
  void Connect(const std::string& id) {
    Connection connection(id);
    ASSERT_EQ(manager_.Connect(connection), 0);
  }
  int32_t Poll() { return manager_.PollScriptEvents(starter_); }
  // The pin reads sent so far.
  std::vector<Bytes> PinReads() const {
    std::vector<Bytes> reads;
    for (const Bytes& written : board_.writes) {
      if (!written.empty() && written[0] == 0x02) reads.push_back(written);
    }
    return reads;
  }

  // clock_ and board_ are declared before manager_, which is built with both, so they already
  // exist when it is constructed.
  VirtualClock clock_;
  ScriptedTransport board_;
  DeviceManager manager_{board_, clock_};
  std::deque<int> readings_;
  ScriptStarter starter_;
  std::vector<Start> starts_;
  uint16_t hostAnswer_ = 0;
  bool startFails_ = false;
};

// The event's change rule against a table. Each poll reads the pin once; the value is compared
// with the last value at which a script started, and lastValue moves only on a start.
TEST_F(ScriptEvents, TheChangeRule) {
  const struct {
    const char* name;
    const char* eventName;
    double changeAmount;
    double threshold;
    std::vector<int> readings;
    std::vector<double> lastValues;  // after each poll
    std::vector<int> startedOn;      // poll numbers from 1
  } cases[] = {
      {"digital defaults", kOnInputChange, 1.0, 0.0, {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}, {3, 5}},
      {"under the threshold, however far it moves",
       kOnSensorChange,
       1.0,
       500.0,
       {499, 0, 499},
       {0, 0, 0},
       {}},
      {"at the threshold", kOnSensorChange, 1.0, 500.0, {499, 500}, {0, 500}, {2}},
      {"no least change", kOnSensorChange, 0.0, 0.0, {7, 7, 7}, {7, 7, 7}, {1, 2, 3}},
      {"changes measured from the last start",
       kOnSensorChange,
       5.0,
       0.0,
       {0, 3, 6},
       {0, 0, 6},
       {3}},
      {"a fall as large as the change", kOnSensorChange, 5.0, 0.0, {10, 5, 1}, {10, 5, 5}, {1, 2}},
      {"negative digital levels", kOnInputChange, 1.0, -200.0, {-1, -1, 0}, {-1, -1, 0}, {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty queue with no boards and no connections, then connects COM3
    // again.
    manager_.scriptEvents.clear();
    manager_.knownDevices.clear();
    manager_.openConnections.clear();
    starts_.clear();
    Connect("COM3");
    ScriptEvent event =
        Event("COM3", c.eventName, c.eventName == std::string(kOnInputChange) ? 7 : 14);
    event.changeAmount = c.changeAmount;
    event.threshold = c.threshold;
    manager_.QueueScriptEvent(event);
    readings_.assign(c.readings.begin(), c.readings.end());

    std::vector<double> lastValues;
    std::vector<int> startedOn;
    for (size_t poll = 1; poll <= c.readings.size(); ++poll) {
      const size_t before = starts_.size();
      EXPECT_EQ(Poll(), 0);
      if (starts_.size() > before) startedOn.push_back(static_cast<int>(poll));
      // A served event goes back in the queue, so the one event is still there after each poll.
      ASSERT_EQ(manager_.scriptEvents.size(), 1u);
      lastValues.push_back(manager_.scriptEvents.front().lastValue);
    }
    EXPECT_EQ(startedOn, c.startedOn);
    EXPECT_EQ(lastValues, c.lastValues);
    EXPECT_TRUE(readings_.empty()) << "one read per poll";
  }
}

TEST(ScriptEventRule, AValueThatIsNoNumberAlwaysTriggers) {
  ScriptEvent event = Event("COM3", kOnSensorChange, 14);
  event.threshold = 500;
  // A NaN reading, or a NaN last value, counts as a change, but the reading must still reach the
  // threshold: 499 stays under 500.
  EXPECT_TRUE(ScriptEventTriggers(event, std::numeric_limits<double>::quiet_NaN()));
  event.lastValue = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(ScriptEventTriggers(event, 500.0));
  EXPECT_FALSE(ScriptEventTriggers(event, 499.0)) << "the threshold still holds";
}

// Two events are served one per poll: the digital pin on the first poll, the analog one on the
// second. The parameter is the board id, the pin's name and the reading, joined by CR.
TEST_F(ScriptEvents, TheScriptStartsInTheEventsFileWithBoardPinAndReading) {
  Connect("COM3");
  manager_.QueueScriptEvent(Event("COM3", kOnInputChange, 7, "Door opened"));
  manager_.QueueScriptEvent(Event("COM3", kOnSensorChange, 14, "Soil"));
  readings_ = {1, 512};
  // 0xFFFE as a signed 16-bit code is -2, which Poll returns.
  hostAnswer_ = 0xFFFE;  // a host code with its top bit set
  EXPECT_EQ(Poll(), -2) << "the host's code, sign-extended";
  EXPECT_EQ(Poll(), -2);

  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[0].fileName, "Plant.fmp12");
  EXPECT_EQ(starts_[0].scriptName, "Door opened");
  EXPECT_EQ(starts_[0].parameter, "COM3\r7\r1");
  EXPECT_EQ(starts_[0].control, 0);
  EXPECT_EQ(starts_[1].parameter, "COM3\rA0\r512");
  EXPECT_EQ(PinReads(),
            (std::vector<Bytes>{{0x02, 0x01, 0x07, 0x0D, 0x0A}, {0x02, 0x02, 0x0E, 0x0D, 0x0A}}));
  // After two polls the first event is at the front again, holding the reading 1 that started its
  // script.
  EXPECT_EQ(manager_.scriptEvents.front().lastValue, 1.0) << "updated whatever the host answered";
}

TEST_F(ScriptEvents, EventsAreServedInTurnOnePerPoll) {
  Connect("COM3");
  // An empty queue gives 1, not 0, and sends nothing.
  EXPECT_EQ(Poll(), 1) << "nothing queued";
  EXPECT_TRUE(PinReads().empty());
  manager_.QueueScriptEvent(Event("COM3", kOnInputChange, 2));
  manager_.QueueScriptEvent(Event("COM3", kOnInputChange, 3));
  manager_.QueueScriptEvent(Event("COM3", kOnInputChange, 3));  // equal events both stay
  readings_ = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) Poll();
  std::vector<uint8_t> pins;
  for (const Bytes& read : PinReads()) pins.push_back(read[2]);
  // Three events served in turn over six polls: 2, 3, 3, then 2, 3, 3 again.
  EXPECT_EQ(pins, (std::vector<uint8_t>{2, 3, 3, 2, 3, 3}));
}

// Each poll deals with one event, and dropping an event uses up that poll. The three bad events
// take the three polls, so the good one is never reached and no pin is read.
TEST_F(ScriptEvents, EventsOfBoardsNeverConnectedAndUnknownNamesAreDropped) {
  Connect("COM3");
  manager_.QueueScriptEvent(Event("COM4", kOnInputChange, 2));
  manager_.QueueScriptEvent(Event("com3", kOnInputChange, 2));  // ids are exact
  // Not the same name as kOnInputChange, so it counts as unknown.
  manager_.QueueScriptEvent(Event("COM3", "onInputChange", 2));
  manager_.QueueScriptEvent(Event("COM3", kOnInputChange, 2));
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(Poll(), 0);
  ASSERT_EQ(manager_.scriptEvents.size(), 1u);
  EXPECT_EQ(manager_.scriptEvents.front().eventName, kOnInputChange);
  EXPECT_TRUE(PinReads().empty());
}

TEST_F(ScriptEvents, AFailedPollPutsTheEventBackUnchanged) {
  Connect("COM3");
  manager_.QueueScriptEvent(Event("COM3", kOnInputChange, 7));
  // A failed poll still returns 0, keeps the event queued with lastValue 0 and starts nothing.
  const auto expectUnchanged = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Poll(), 0);
    ASSERT_EQ(manager_.scriptEvents.size(), 1u);
    EXPECT_EQ(manager_.scriptEvents.front().lastValue, 0.0);
    EXPECT_TRUE(starts_.empty());
  };

  // An error reply: the exchange fails and leaves no reading.
  auto answer = board_.onWrite;
  board_.onWrite = [&](const Bytes&) { board_.Arrive({'E', 0x00, 0x0D, 0x0A}); };
  expectUnchanged("error reply");
  board_.onWrite = [&](const Bytes&) { throw std::runtime_error("link failure"); };
  expectUnchanged("failure raised in the exchange");
  board_.onWrite = answer;
  readings_ = {1};
  startFails_ = true;
  expectUnchanged("host fails the script start");

  startFails_ = false;
  readings_ = {1};
  EXPECT_EQ(Poll(), 0);
  // lastValue was never updated, so the same reading of 1 is still a change from 0 and starts the
  // script once the host succeeds.
  EXPECT_EQ(starts_.size(), 1u) << "the same change starts the script once the host can";
  EXPECT_EQ(manager_.scriptEvents.front().lastValue, 1.0);
}

// The board's first connection may be closed and its handle number reused;
// a poll only ever uses the board's current connection.
TEST_F(ScriptEvents, AClosedBoardKeepsItsEventsUntilItIsConnectedAgain) {
  Connect("127.0.9.1");
  manager_.QueueScriptEvent(Event("127.0.9.1", kOnInputChange, 7));
  // Over TCP the reply comes from the queued receives, not from onWrite; the log names the handle
  // each send used.
  board_.receives.push_back({0, {0x02, 0x01, 0x07, 0x01, 0x0D, 0x0A}});
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(board_.log.back(), "receive");
  EXPECT_EQ(board_.Count("send 100"), 1);
  ASSERT_EQ(manager_.Disconnect("127.0.9.1"), 0);
  Connect("127.0.9.2");  // may be given the closed socket's number on a real system

  const size_t logged = board_.log.size();
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(board_.log.size(), logged) << "nothing sent while the board is not open";
  ASSERT_EQ(manager_.scriptEvents.size(), 1u);

  Connect("127.0.9.1");
  board_.receives.push_back({0, {0x02, 0x01, 0x07, 0x00, 0x0D, 0x0A}});
  EXPECT_EQ(Poll(), 0);
  // The second start reads 0 against the lastValue 1 kept from the first, so it starts again.
  EXPECT_EQ(board_.Count("send 102"), 1) << "through the new connection";
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[1].parameter, "127.0.9.1\r7\r0");
}

// A board that reset leaves a late reply cut short; after a pause the
// watched pin's reading comes whole behind it. The script starts at this
// idle, and the pin is read once, whether the pause shows as polls that
// bring nothing or falls between two reads that both bring bytes.
TEST_F(ScriptEvents, AReadingBehindAReplyCutShortStartsTheScriptAtOnce) {
  // A two-byte piece of another reply, left unfinished by the reset, ahead of a whole reading of 1
  // for pin 7.
  const Bytes cut = {0x04, 0x06};
  const Bytes reading = {0x02, 0x01, 0x07, 0x01, 0x0D, 0x0A};
  struct Pause {
    int emptyPolls;
    std::chrono::milliseconds tcpWait;  // past the receive's own 100 ms
  };
  // The first pause shows as three empty serial polls or a 300 ms TCP wait. The second shows as no
  // empty poll at all, or a 50 ms wait.
  for (const Pause pause :
       {Pause{3, std::chrono::milliseconds(300)}, Pause{0, std::chrono::milliseconds(50)}}) {
    for (const std::string id : {"COM3", "127.0.9.1"}) {
      SCOPED_TRACE(id + ", " + std::to_string(pause.emptyPolls) + " empty polls");
      manager_.scriptEvents.clear();
      starts_.clear();
      const bool overTcp = id != "COM3";
      Connect(id);
      if (overTcp) {
        // The first receive brings the cut piece; the second brings the reading after the pause.
        board_.receives = {{0, cut}, {0, reading, pause.tcpWait}};
      } else {
        board_.onWrite = [&](const Bytes&) {
          board_.Arrive(cut);
          // Schedules the reading for the read that comes emptyPolls reads after the next one,
          // counted from the reads done so far.
          board_.arrivals[board_.reads + pause.emptyPolls + 1] = reading;
        };
      }
      manager_.QueueScriptEvent(Event(id, kOnInputChange, 7));
      const size_t sent = overTcp ? board_.sent.size() : PinReads().size();
      const auto start = clock_.now;
      EXPECT_EQ(Poll(), 0);
      EXPECT_EQ(starts_.size(), 1u) << "started at this idle";
      if (!starts_.empty()) {
        EXPECT_EQ(starts_[0].parameter, id + "\r7\r1");
      }
      EXPECT_EQ((overTcp ? board_.sent.size() : PinReads().size()) - sent, 1u) << "read once";
      EXPECT_LT(clock_.now - start, std::chrono::milliseconds(1000))
          << "over after " << (clock_.now - start).count() << " ms";
      // Disconnects so the next case connects the board afresh.
      EXPECT_EQ(manager_.Disconnect(id), 0);
    }
  }
}

// Each case queues the same four events again, then removes some and lists what is left as
// id/script/pin.
TEST_F(ScriptEvents, RemovingEvents) {
  const auto queue = [&] {
    manager_.scriptEvents.clear();
    manager_.QueueScriptEvent(Event("COM3", kOnInputChange, 2, "A"));
    manager_.QueueScriptEvent(Event("COM5", kOnInputChange, 2, "A"));
    manager_.QueueScriptEvent(Event("COM3", kOnSensorChange, 14, "B"));
    manager_.QueueScriptEvent(Event("COM3", kOnInputChange, 3, "B"));
  };
  const auto left = [&] {
    std::string events;
    for (const ScriptEvent& e : manager_.scriptEvents) {
      events += e.connectionID + "/" + e.scriptName + "/" + PinName(e.pin) + " ";
    }
    return events;
  };
  const struct {
    const char* id;
    const char* eventName;
    const char* scriptName;
    int32_t code;
    const char* left;
  } cases[] = {
      {"all", "inputstate", "", -50, "COM3/A/2 COM5/A/2 COM3/B/A0 COM3/B/3 "},
      {"all", "onInputChange", "", -50, "COM3/A/2 COM5/A/2 COM3/B/A0 COM3/B/3 "},
      {"all", kOnInputChange, "", 0, ""},
      {"", "", "", 0, ""},
      {"", kOnSensorChange, "A", 0, ""},
      {"ALL", "", "", 0, "COM3/A/2 COM5/A/2 COM3/B/A0 COM3/B/3 "},
      {"COM3", "", "", 0, "COM5/A/2 "},
      {"COM3", kOnInputChange, "", 0, "COM5/A/2 COM3/B/A0 "},
      {"COM3", kOnSensorChange, "", 0, "COM3/A/2 COM5/A/2 COM3/B/3 "},
      {"COM3", "", "B", 0, "COM3/A/2 COM5/A/2 "},
      {"COM5", kOnSensorChange, "", 0, "COM3/A/2 COM5/A/2 COM3/B/A0 COM3/B/3 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.eventName + " " + c.scriptName);
    queue();
    EXPECT_EQ(manager_.RemoveScriptEvents(c.id, c.eventName, c.scriptName), c.code);
    EXPECT_EQ(left(), c.left);
  }
}

}  // namespace
}  // namespace pinwright
