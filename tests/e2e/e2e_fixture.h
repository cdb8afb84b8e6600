// What the end-to-end tests share: clocks that shorten the protocol's waits,
// and the plug-in's own manager on the real transports, left with no board
// open and on the real clock after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "board_process.h"
#include "os_test_support.h"
#include "plugin_host.h"

namespace pinwright::testing {

// Real waits, but a tenth as long: enough for the pty and the board's own
// timing, and the suite stays quick.
class TenthClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds duration) override { usleep(duration.count() * 100); }
};

// No waits at all: the exchanges still cross a real pty and real sockets.
class ZeroClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// The plug-in's manager on the real transports and `clock_`, with a port
// directory of the test's own. `Base` is ::testing::Test or a
// ::testing::TestWithParam.
template <typename Base = ::testing::Test>
class BoardLinkTest : public Base {
 protected:
  void SetUp() override { UseClock(clock_); }
  void TearDown() override {
    auto& manager = DeviceManager::Instance();
    manager.scriptEvents.clear();
    while (!manager.openConnections.empty())
      manager.Disconnect(manager.openConnections.front().connectionID);
    manager.UseServices(PlatformTransport(), SystemClock());
  }

  static void UseClock(Clock& clock) {
    DeviceManager::Instance().UseServices(PlatformTransport(), clock);
  }

  TenthClock clock_;
  ZeroClock zeroClock_;
  test::PortDirectory ports_;
};

// And the plug-in loaded by the stand-in host, whose every call and message
// ends the run when it hangs (bounded_call.h).
template <typename Base = ::testing::Test>
class PluginE2ETest : public BoardLinkTest<Base> {
 protected:
  PluginHost host_;
};

// The frames the board (run with --trace) received from line `from` of its
// output on (a query's 00 after the line end is not part of its frame).
inline std::vector<std::string> ReceivedFrames(const vboard::testing::BoardProcess& board,
                                               size_t from = 0) {
  std::vector<std::string> frames;
  for (size_t i = from; i < board.lines().size(); ++i) {
    if (board.lines()[i].rfind("<- ", 0) == 0) frames.push_back(board.lines()[i].substr(3));
  }
  return frames;
}

// How many times the board (run with --trace) has received `frame`, from line
// `from` of its output on. Asked once the calls have returned: the board
// prints a frame as it takes it, and its answer to the control command sent
// here comes after every line it printed before.
inline int TimesReceived(vboard::testing::BoardProcess& board, const std::string& frame,
                         size_t from = 0) {
  EXPECT_TRUE(board.Command("state"));
  const std::vector<std::string> frames = ReceivedFrames(board, from);
  return static_cast<int>(std::count(frames.begin(), frames.end(), frame));
}

// `text` as the board's state prints its bytes: two upper-case hex digits
// each.
inline std::string HexOf(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : text) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return hex;
}

enum class Link { kSerial, kTcp };

inline void PrintTo(Link link, std::ostream* out) {
  *out << (link == Link::kSerial ? "serial" : "tcp");
}

// A test that runs once with a board on a serial port and once with one on
// TCP.
class OverEachLink : public PluginE2ETest<::testing::TestWithParam<Link>> {
 protected:
  // The virtual board's arguments for a board on serial port `port` or on
  // `tcpAddress` (each test names its own, as ctest runs the tests side by
  // side; the board may move on to a fallback), `extra` after them.
  std::vector<std::string> BoardArguments(const std::string& port, const std::string& tcpAddress,
                                          const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {"--trace"};
    if (GetParam() == Link::kSerial) {
      id_ = port;
      arguments.insert(arguments.end(), {"--serial", port, "--port-dir", ports_.path()});
    } else {
      arguments.insert(arguments.end(), {"--tcp", tcpAddress});
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }
  // Connects to that board, which id_ names from here on; on serial, returns
  // once the board has printed the handshake, so that the lines it prints
  // from here on are the test's.
  void ConnectBoard(vboard::testing::BoardProcess& board) {
    if (GetParam() == Link::kTcp) id_ = board.tcpAddress();
    ASSERT_EQ(host_.Call("Arduino_Connect", {id_}), "0");
    if (GetParam() == Link::kSerial) {
      ASSERT_TRUE(board.WaitForLine("<- 04 01 0D 0A")) << "the handshake";
      ASSERT_EQ(TimesReceived(board, "04 01 0D 0A"), 1) << "the handshake, once";
    }
  }

  std::string id_;
};

}  // namespace pinwright::testing
