// The POSIX serial transport on a real pty, reached through a symlink in a
// temporary port directory as a board on COM3 would be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/device_manager.h"
#include "board/transport/os_transport.h"
#include "os_test_support.h"

namespace pinwright {
namespace {

using test::Bytes;
using test::PortDirectory;
using test::Pty;
using test::VirtualClock;

class PosixSerial : public ::testing::Test {
 protected:
  PosixSerial() { transport_.UseClock(clock_); }
  ~PosixSerial() override {
    for (const Connection& open : opened_) transport_.SerialClose(open);
  }
  // Opens `id`; answers the code and what was printed.
  std::pair<int32_t, std::string> Open(Connection& connection) {
    ::testing::internal::CaptureStdout();
    const int32_t code = transport_.SerialOpen(connection);
    if (code == 0) opened_.push_back(connection);
    return {code, ::testing::internal::GetCapturedStdout()};
  }

  VirtualClock clock_;
  OsTransport transport_;
  PortDirectory ports_;
  std::vector<Connection> opened_;
};

TEST_F(PosixSerial, OpensConfiguresAndWaitsTwoSeconds) {
  Pty board(ports_ / "COM3");
  Connection connection("COM3");
  EXPECT_EQ(Open(connection), std::make_pair(0, std::string()));
  ASSERT_NE(connection.serialHandle, kNoSerialHandle);
  EXPECT_EQ(clock_.now, std::chrono::milliseconds(2000));

  termios settings{};
  ASSERT_EQ(::tcgetattr(static_cast<int>(connection.serialHandle), &settings), 0);
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B115200));
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(settings.c_lflag & ICANON, 0u) << "raw";

  const Bytes handshake = {0x04, 0x01, 0x0D, 0x0A};
  EXPECT_EQ(transport_.SerialWrite(connection, handshake.data(), 4), 0);
  EXPECT_EQ(board.Received(), handshake) << "no CR LF translation on the way out";
}

TEST_F(PosixSerial, ReadsTakeOnlyWhatIsQueuedAndJudgeTheirOwnBytes) {
  Pty board(ports_ / "COM3");
  Connection connection("COM3");
  ASSERT_EQ(Open(connection).first, 0);
  std::array<uint8_t, 16> buffer{};
  buffer.fill(0xEE);
  uint32_t received = 99;

  EXPECT_EQ(transport_.SerialRead(connection, buffer.data(), 16, &received), kSerialOpenFailed);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(buffer[0], 0xEE) << "nothing queued leaves the buffer as it was";

  const struct {
    Bytes sent;
    uint32_t max;
    int32_t code;
    uint32_t received;
  } reads[] = {
      {{0x04, 0x01, 0x05, 0x0D, 0x0A}, 16, 0, 5},
      {{0x0D, 0x0A}, 16, kSerialOpenFailed, 2},
      {{0x02, 0x01, 0x05}, 16, kSerialOpenFailed, 3},
      {{0x0D, 0x0A}, 16, kSerialOpenFailed, 2},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 6, kSerialOpenFailed, 6},
      {{}, 16, kSerialOpenFailed, 4},  // the 4 left from the last one
  };
  for (const auto& r : reads) {
    if (!r.sent.empty()) board.Send(r.sent);
    EXPECT_EQ(transport_.SerialRead(connection, buffer.data(), r.max, &received), r.code);
    EXPECT_EQ(received, r.received);
  }
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{6, 7, 8, 9}));
}

// A line whose board end has gone holds nothing and never will: the read
// fails (-23), where an empty queue would read as a board that has not
// answered yet (-8). A pty tells it by failing its queue count; a pipe whose
// writer has gone counts an empty queue and tells it only when polled.
TEST_F(PosixSerial, AReadOfALineWhoseBoardEndHungUpFails) {
  Pty board(ports_ / "COM3");
  Connection pty("COM3");
  ASSERT_EQ(Open(pty).first, 0);
  board.Send({0x04, 0x01});
  board.HangUp();

  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  Connection pipe("pipe");
  pipe.serialHandle = ends[0];

  for (const Connection* line : {&pty, &pipe}) {
    SCOPED_TRACE(line->connectionID);
    std::array<uint8_t, 16> buffer{};
    uint32_t received = 99;
    for (int read = 0; read < 2; ++read) {
      EXPECT_EQ(transport_.SerialRead(*line, buffer.data(), 16, &received), kReadFailed);
      EXPECT_EQ(received, 0u);
    }
  }
  ::close(ends[0]);
}

// Hung up after the command went out: no answer can come, and the exchange
// answers that the read failed, never that the port could not be opened.
TEST_F(PosixSerial, AnExchangeWhoseBoardHangsUpAnswersThatTheReadFailed) {
  // Hangs the board up at the exchange's first poll, after its write.
  class HangUpClock final : public Clock {
   public:
    void Sleep(std::chrono::milliseconds duration) override {
      if (atNextSleep) std::exchange(atNextSleep, nullptr)();
      now += duration;
    }
    std::chrono::milliseconds Now() override { return now; }
    std::function<void()> atNextSleep;
    std::chrono::milliseconds now{0};
  } clock;
  OsTransport transport;
  transport.UseClock(clock);
  DeviceManager manager(transport, clock);

  Pty board(ports_ / "COM3");
  Connection connection("COM3");
  ASSERT_EQ(manager.Connect(connection), 0);
  board.Received();  // the connect's greeting
  clock.atNextSleep = [&] { board.HangUp(); };
  const Bytes command = {0x04, 0x01, 0x0D, 0x0A};
  std::string result;
  EXPECT_EQ(manager.Transact(manager.FindConnection("COM3"), command.data(), 4, result,
                             kTypeOfDataNumber),
            kReadFailed);
  EXPECT_EQ(result, "");
  EXPECT_EQ(manager.Disconnect("COM3"), 0);
}

// The bound passes on the transport's clock: here in virtual time.
TEST_F(PosixSerial, AWriteThatThePortDoesNotTakeWithinASecondFails) {
  Pty board(ports_ / "COM3");
  Connection connection("COM3");
  ASSERT_EQ(Open(connection).first, 0);
  board.StopReading();
  const std::chrono::milliseconds before = clock_.now;
  const Bytes command = {0x03, 0x01, 0x0D, 0x01, 0x0D, 0x0A};
  EXPECT_EQ(test::EndsWithin(std::chrono::seconds(10), board,
                             [&] { return transport_.SerialWrite(connection, command.data(), 6); }),
            kSerialWriteFailed);
  EXPECT_EQ((clock_.now - before).count(), 1000);
}

TEST_F(PosixSerial, ASecondOpenOfTheSamePortFailsLoudly) {
  Pty board(ports_ / "COM3");
  std::filesystem::create_symlink(ports_ / "COM3", ports_ / "com3");
  Connection first("COM3");
  ASSERT_EQ(Open(first).first, 0);
  Connection second("com3");
  EXPECT_EQ(Open(second), std::make_pair(int32_t{kSerialOpenFailed}, std::string("ERROR!!!")));
  EXPECT_EQ(second.serialHandle, kNoSerialHandle);
}

TEST_F(PosixSerial, NamesThatAreNoPortAreRefusedAndLeftAlone) {
  {
    std::ofstream file(ports_ / "COM4");
    file << "precious";
  }
  ASSERT_EQ(::mkfifo((ports_ / "COM5").c_str(), 0600), 0);
  std::filesystem::create_directory(ports_ / "COM6");
  for (const std::string& id :
       std::vector<std::string>{"COM4", "COM5", "COM6", ports_ / "COM4", "COM99"}) {
    SCOPED_TRACE(id);
    Connection connection(id);
    EXPECT_EQ(Open(connection), std::make_pair(int32_t{kSerialOpenFailed}, std::string()));
    EXPECT_EQ(connection.serialHandle, kNoSerialHandle);
  }
  std::ifstream file(ports_ / "COM4");
  std::string content;
  std::getline(file, content);
  EXPECT_EQ(content, "precious");
  struct stat info {};
  ASSERT_EQ(::stat((ports_ / "COM5").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(PosixSerial, AnIdWithASlashIsAPath) {
  Pty board(ports_ / "ttyBoard");
  Connection connection(ports_ / "ttyBoard");
  EXPECT_EQ(Open(connection).first, 0);
}

}  // namespace
}  // namespace pinwright
