// The board on a real pty, opened the way the plug-in opens a serial port:
// through the port's name, with plain POSIX calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "board_process.h"
#include "hex_text.h"

namespace pinwright::vboard {
namespace {

using testing::BoardProcess;
using testing::Bytes;
using testing::FromHex;
using testing::ReadBytes;
using testing::WriteBytes;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vboard-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

UniqueFd OpenPort(const std::string& path) {
  UniqueFd port(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (port.valid()) {
    termios settings{};
    ::tcgetattr(port.get(), &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(port.get(), TCSANOW, &settings);
  }
  return port;
}

std::string Ask(int port, const std::string& command, size_t replyLength) {
  WriteBytes(port, FromHex(command));
  return HexBytes(ReadBytes(port, replyLength));
}

TEST(SerialPort, AnswersThroughItsNamesAndComesBackAfterAReboot) {
  TempDir ports;
  TempDir dosDevices;
  const std::string name = ports.path() + "/COM7";
  const std::string wineName = dosDevices.path() + "/com7";
  {
    BoardProcess board({"--serial", "COM7", "--port-dir", ports.path(), "--wine-dosdevices",
                        dosDevices.path(), "--reboot-delay-ms", "100", "--trace"});
    ASSERT_TRUE(fs::is_symlink(name));
    EXPECT_EQ(fs::read_symlink(wineName), fs::read_symlink(name));

    {
      UniqueFd port = OpenPort(name);
      ASSERT_TRUE(port.valid());
      EXPECT_EQ(Ask(port.get(), "04 01 0D 0A", 8), "04 01 01 00 00 10 0D 0A");
    }
    // The plug-in closes and opens the port again and again.
    UniqueFd port = OpenPort(wineName);
    ASSERT_TRUE(port.valid());
    EXPECT_EQ(Ask(port.get(), "05 03 02 0D 0A", 5), "05 03 02 0D 0A");
    EXPECT_EQ(Ask(port.get(), "06 0D 0A", 3), "06 0D 0A");

    ASSERT_TRUE(board.WaitForLine("reboot"));
    pollfd old{port.get(), POLLIN, 0};
    EXPECT_EQ(::poll(&old, 1, 1000), 1);
    EXPECT_TRUE(old.revents & POLLHUP) << "the old port is gone";
    ASSERT_TRUE(board.WaitForLine("link open"));

    UniqueFd reborn = OpenPort(name);
    ASSERT_TRUE(reborn.valid());
    EXPECT_EQ(Ask(reborn.get(), "04 02 0D 0A 00", 5), "04 02 02 0D 0A") << "settings survive";
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << "quit removes the port's names";
  EXPECT_FALSE(fs::exists(fs::symlink_status(wineName)));
}

TEST(SerialPort, StaysAwayAfterARebootWhenAskedTo) {
  TempDir ports;
  const std::string name = ports.path() + "/COM8";
  BoardProcess board({"--serial", "COM8", "--port-dir", ports.path(), "--reboot-delay-ms", "0",
                      "--stay-away-after-reboot", "--trace"});
  UniqueFd port = OpenPort(name);
  ASSERT_TRUE(port.valid());
  EXPECT_EQ(Ask(port.get(), "06 0D 0A", 3), "06 0D 0A");
  ASSERT_TRUE(board.WaitForLine("link closed"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
  ASSERT_TRUE(board.Command("away off"));
  EXPECT_TRUE(fs::is_symlink(name));
}

// A pty carries bytes whatever its settings say, so only the board's report
// shows whether a client set the line up as a board speaks it.
TEST(SerialPort, ReportsTheLineSettingsTheClientLeft) {
  TempDir ports;
  const std::string name = ports.path() + "/COM9";
  BoardProcess board({"--serial", "COM9", "--port-dir", ports.path(), "--stale-line", "--trace"});
  UniqueFd port(::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(port.valid());
  WriteBytes(port.get(), FromHex("04 01 0D 0A"));
  EXPECT_TRUE(board.WaitForLine("line 9600 8N2 flow rts/cts,xon/xoff out,xon/xoff in"));

  termios settings{};
  ASSERT_EQ(::tcgetattr(port.get(), &settings), 0);
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
  ::cfsetospeed(&settings, B115200);
  ASSERT_EQ(::tcsetattr(port.get(), TCSANOW, &settings), 0);
  WriteBytes(port.get(), FromHex("04 01 0D 0A"));
  EXPECT_TRUE(board.WaitForLine("line 115200 8N1 flow none"));
  WriteBytes(port.get(), FromHex("04 01 0D 0A"));
  EXPECT_TRUE(board.WaitForLine("<- 04 01 0D 0A"));
  board.CollectFor(std::chrono::milliseconds(100));
  EXPECT_EQ(std::count(board.lines().begin(), board.lines().end(), "line 115200 8N1 flow none"), 1)
      << "reported again only when they change";
}

// As DTR restarts a board: setting the line restarts it, and a client that
// does not purge the port finds the board's power-up noise before its answer.
TEST(SerialPort, RestartsWhenTheClientSetsTheLine) {
  TempDir ports;
  const std::string name = ports.path() + "/COM10";
  BoardProcess board({"--serial", "COM10", "--port-dir", ports.path(), "--stale-line",
                      "--restart-on-line-set", "--trace"});
  UniqueFd port = OpenPort(name);
  ASSERT_TRUE(port.valid());
  // At once: the board sees the new line before the command.
  WriteBytes(port.get(), FromHex("04 01 0D 0A"));
  EXPECT_TRUE(board.WaitForLine("ignored while starting up"));

  const std::string answer = "-> 04 01 01 00 00 10 0D 0A";
  bool answered = false;
  for (int i = 0; i < 50 && !answered; ++i) {
    WriteBytes(port.get(), FromHex("04 01 0D 0A"));
    answered = board.WaitForLine(answer, std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(answered);
  const auto& lines = board.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "start-up"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "noise from before the line was set is unread"),
            1);
  const std::string noise = "00 F8 FF 80 FE 00 E0 7F ";
  EXPECT_EQ(HexBytes(ReadBytes(port.get(), 24)), noise + noise + "04 01 01 00 00 10 0D 0A")
      << "power-up noise, the restart's noise, the answer";
}

// Only TCP replies may lose their line end; noise goes out on the link the
// reply takes.
TEST(SerialPort, SendsNoiseBeforeAReplyThatKeepsItsLineEnd) {
  TempDir ports;
  BoardProcess board(
      {"--serial", "COM11", "--port-dir", ports.path(), "--tcp-no-line-end", "--noise", "FE13"});
  UniqueFd port = OpenPort(ports.path() + "/COM11");
  ASSERT_TRUE(port.valid());
  EXPECT_EQ(Ask(port.get(), "04 02 0D 0A 00", 7), "FE 13 04 02 01 0D 0A");
}

// Noise in pieces with pauses goes before a chosen answer too: a reply cut
// short, a pause, then the board's error reply in place of its own. Noise
// for once comes before the next reply only.
TEST(SerialPort, SendsNoiseInPiecesBeforeAChosenAnswerOnce) {
  TempDir ports;
  BoardProcess board({"--serial", "COM12", "--port-dir", ports.path()});
  ASSERT_TRUE(board.Command("noise-once 02 100 01 200"));
  ASSERT_TRUE(board.Command("answer-with 0402 4500"));
  UniqueFd port = OpenPort(ports.path() + "/COM12");
  ASSERT_TRUE(port.valid());
  const struct {
    const char* bytes;
    std::chrono::milliseconds notBefore;
  } kPieces[] = {{"02", 0ms}, {"01", 100ms}, {"45 00", 300ms}};
  const auto start = std::chrono::steady_clock::now();
  WriteBytes(port.get(), FromHex("04 02 0D 0A 00"));
  for (const auto& piece : kPieces) {
    EXPECT_EQ(HexBytes(ReadBytes(port.get(), FromHex(piece.bytes).size())), piece.bytes);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_GE(elapsed.count(), piece.notBefore.count()) << piece.bytes;
  }
  EXPECT_EQ(Ask(port.get(), "04 02 0D 0A 00", 2), "45 00") << "the resend's answer, plain";
  EXPECT_EQ(Ask(port.get(), "04 01 0D 0A 00", 8), "04 01 01 00 00 10 0D 0A");
}

}  // namespace
}  // namespace pinwright::vboard
