// What the client sees on TCP when the board or its network misbehaves.
#include <gtest/gtest.h>

#include <cerrno>

#include "board_process.h"
#include "hex_text.h"
#include "row_name.h"
#include "tcp_client.h"

namespace pinwright::vboard {
namespace {

using testing::Ask;
using testing::BoardProcess;
using testing::Connect;
using testing::ConnectOutcome;
using testing::FromHex;
using testing::ReadBytes;
using testing::ReceiveAtEnd;
using testing::RowName;
using testing::StartConnect;
using testing::WriteBytes;
using namespace std::chrono_literals;

// The lan-type query; its reply is 04 02 01 0D 0A.
constexpr char kQuery[] = "04 02 0D 0A 00";

struct Row {
  const char* what;
  const char* address;
  std::vector<std::string> options;
  std::vector<std::string> commands;
  const char* reply;
  bool hangsUp;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

const Row kRows[] = {
    {"reply without its line end", "127.0.4.10", {"--tcp-no-line-end"}, {}, "04 02 01", false},
    {"noise before the reply", "127.0.4.11", {}, {"noise FE13"}, "FE 13 04 02 01 0D 0A", false},
    {"noise then the reply after a gap",
     "127.0.4.12",
     {"--noise", "00", "--noise-gap-ms", "200"},
     {},
     "00 04 02 01 0D 0A",
     false},
    {"hang up after the reply", "127.0.4.13", {}, {"hang-up on"}, "04 02 01 0D 0A", true},
    {"hang up after the last piece",
     "127.0.4.14",
     {"--hang-up"},
     {"split on"},
     "04 02 01 0D 0A",
     true},
    {"hang up after the delayed reply",
     "127.0.4.15",
     {},
     {"hang-up on", "noise FF 200"},
     "FF 04 02 01 0D 0A",
     true},
    {"all at once",
     "127.0.4.16",
     {"--tcp-no-line-end", "--hang-up"},
     {"noise FE13 100", "split on"},
     "FE 13 04 02 01",
     true},
};

class TcpReplyShapes : public ::testing::TestWithParam<Row> {};

// Twice over: a second reply that reads right shows nothing stray came
// before it, and that the board takes the client that connects after a
// hang-up.
TEST_P(TcpReplyShapes, OnTheWire) {
  const Row& row = GetParam();
  std::vector<std::string> arguments{"--tcp", row.address};
  arguments.insert(arguments.end(), row.options.begin(), row.options.end());
  BoardProcess board(arguments);
  for (const std::string& command : row.commands) ASSERT_TRUE(board.Command(command)) << command;
  UniqueFd client = Connect(board.tcpAddress());
  ASSERT_TRUE(client.valid());
  const size_t length = FromHex(row.reply).size();
  for (int round = 1; round <= 2; ++round) {
    EXPECT_EQ(Ask(client.get(), kQuery, length), row.reply) << "round " << round;
    if (row.hangsUp) {
      EXPECT_EQ(ReceiveAtEnd(client.get()), 0) << "closed with FIN, round " << round;
      client = Connect(board.tcpAddress());
      ASSERT_TRUE(client.valid());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FaultModes, TcpReplyShapes, ::testing::ValuesIn(kRows), RowName<Row>);

// Noise in pieces, each followed by its own pause, then the reply: no piece
// is whole on the wire before the pauses in front of it have passed.
TEST(TcpFaultModes, NoiseInPiecesEachAfterThePausesBeforeIt) {
  BoardProcess board({"--tcp", "127.0.4.23"});
  ASSERT_TRUE(board.Command("noise 0201 150 0D010D0A 0 FE 200"));
  UniqueFd client = Connect(board.tcpAddress());
  ASSERT_TRUE(client.valid());
  const struct {
    const char* bytes;
    std::chrono::milliseconds notBefore;
  } kPieces[] = {{"02 01", 0ms}, {"0D 01 0D 0A FE", 150ms}, {"04 02 01 0D 0A", 350ms}};
  const auto start = std::chrono::steady_clock::now();
  WriteBytes(client.get(), FromHex(kQuery));
  for (const auto& piece : kPieces) {
    EXPECT_EQ(HexBytes(ReadBytes(client.get(), FromHex(piece.bytes).size())), piece.bytes);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_GE(elapsed.count(), piece.notBefore.count()) << piece.bytes;
  }
}

TEST(TcpFaultModes, AReplyDueAfterNoiseGoesToNoNewerConnection) {
  BoardProcess board(
      {"--tcp", "127.0.4.3", "--trace", "--noise", "FE13", "--noise-gap-ms", "1000"});
  UniqueFd first = Connect(board.tcpAddress());
  ASSERT_TRUE(first.valid());
  WriteBytes(first.get(), FromHex(kQuery));
  ASSERT_TRUE(board.WaitForLine("-> FE 13"));
  UniqueFd second = Connect(board.tcpAddress());
  ASSERT_TRUE(second.valid());
  ASSERT_TRUE(board.WaitForLine("link closed"));
  EXPECT_EQ(Ask(second.get(), "04 01 0D 0A 00", 10), "FE 13 04 01 01 00 00 10 0D 0A");
}

// The board closes the link on the frame it was told of, in place of its
// reply, and only once: the same frame on the next link is answered.
TEST(TcpFaultModes, ALinkClosedOnAFrameInsteadOfItsReply) {
  const struct {
    const char* what;
    const char* address;
    const char* mode;
    int atEnd;  // what the client's receive then says
    int error;  // and its errno, when it failed
  } kCases[] = {
      {"reset", "127.0.4.20", "reset", -1, ECONNRESET},
      {"closed in order", "127.0.4.21", "fin", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    BoardProcess board({"--tcp", c.address});
    ASSERT_TRUE(board.Command(std::string("close-on 0402 ") + c.mode));
    UniqueFd client = Connect(board.tcpAddress());
    ASSERT_TRUE(client.valid());
    EXPECT_EQ(Ask(client.get(), "04 01 0D 0A 00", 8), "04 01 01 00 00 10 0D 0A")
        << "another frame is answered";
    WriteBytes(client.get(), FromHex(kQuery));
    EXPECT_EQ(ReceiveAtEnd(client.get()), c.atEnd) << "no reply, the link ends";
    if (c.atEnd < 0) {
      EXPECT_EQ(errno, c.error);
    }

    UniqueFd again = Connect(board.tcpAddress());
    ASSERT_TRUE(again.valid());
    EXPECT_EQ(Ask(again.get(), kQuery, 5), "04 02 01 0D 0A");
    EXPECT_EQ(Ask(again.get(), kQuery, 5), "04 02 01 0D 0A");
  }
}

// Every frame that begins with the chosen bytes, the client's resend too,
// gets the chosen answer; other frames their own, and off ends it.
TEST(TcpFaultModes, ChosenBytesAnswerAChosenCommand) {
  BoardProcess board({"--tcp", "127.0.4.22"});
  ASSERT_TRUE(board.Command("answer-with 0402 45000D0A"));
  UniqueFd client = Connect(board.tcpAddress());
  ASSERT_TRUE(client.valid());
  EXPECT_EQ(Ask(client.get(), kQuery, 4), "45 00 0D 0A");
  EXPECT_EQ(Ask(client.get(), kQuery, 4), "45 00 0D 0A") << "and again";
  EXPECT_EQ(Ask(client.get(), "04 01 0D 0A 00", 8), "04 01 01 00 00 10 0D 0A")
      << "another frame is answered";
  ASSERT_TRUE(board.Command("answer-with off"));
  EXPECT_EQ(Ask(client.get(), kQuery, 5), "04 02 01 0D 0A");
}

TEST(TcpFaultModes, HeartbeatsComeWhileTheBoardIsSilent) {
  BoardProcess board({"--tcp", "127.0.4.1", "--heartbeat"});
  ASSERT_TRUE(board.Command("silent on"));
  UniqueFd client = Connect(board.tcpAddress());
  ASSERT_TRUE(client.valid());
  WriteBytes(client.get(), FromHex(kQuery));
  EXPECT_EQ(HexBytes(ReadBytes(client.get(), 8, 10s)), "48 42 0D 0A 48 42 0D 0A")
      << "beats, and no reply";
}

// The wifi name "ho" CR LF "me" stored by a set, whose reply is its echo.
constexpr char kSetWifiName[] = "05 07 00 68 6F 0D 0A 6D 65 00 0D 0A";
constexpr char kWifiNameQuery[] = "04 13 0D 0A";

// Nothing more within a few drips' time.
bool QuietAfter(int socket) { return ReadBytes(socket, 1, 300ms).empty(); }

TEST(TcpFaultModes, ATrickleDripsTheWifiNameUntilTheLinkChangesOrItIsSwitchedOff) {
  BoardProcess board({"--tcp", "127.0.4.4", "--trickle"});
  UniqueFd first = Connect(board.tcpAddress());
  ASSERT_TRUE(first.valid());
  ASSERT_EQ(Ask(first.get(), kSetWifiName, 12), kSetWifiName);

  // The name's letters without its CR LF, round and round, one every 60 ms.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(first.get(), kWifiNameQuery, 10), "04 13 68 6F 6D 65 68 6F 6D 65");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << "six drips, 60 ms apart";

  // A new client takes the board's only socket: the drips stay with the old.
  UniqueFd second = Connect(board.tcpAddress());
  ASSERT_TRUE(second.valid());
  EXPECT_EQ(Ask(second.get(), kQuery, 5), "04 02 01 0D 0A");
  EXPECT_TRUE(QuietAfter(second.get()));

  EXPECT_EQ(Ask(second.get(), kWifiNameQuery, 4), "04 13 68 6F");
  ASSERT_TRUE(board.Command("trickle off"));
  ReadBytes(second.get(), 100, 100ms);  // the drips sent before the switch
  EXPECT_TRUE(QuietAfter(second.get()));
  EXPECT_EQ(Ask(second.get(), kWifiNameQuery, 11), "04 13 68 6F 0D 0A 6D 65 00 0D 0A");
}

TEST(TcpFaultModes, AnUnreachableBoardLetsConnectsTimeOutThenTakesThemAgain) {
  BoardProcess board({"--tcp", "127.0.4.2", "--unreachable"});
  UniqueFd waiting = StartConnect(board.tcpAddress());
  ASSERT_TRUE(waiting.valid());
  ASSERT_EQ(ConnectOutcome(waiting.get(), 300ms), EINPROGRESS) << "neither taken nor refused";

  ASSERT_TRUE(board.Command("unreachable off"));
  // Its first SYN was dropped; a retry gets through.
  ASSERT_EQ(ConnectOutcome(waiting.get(), 10s), 0);
  EXPECT_EQ(Ask(waiting.get(), kQuery, 5), "04 02 01 0D 0A");

  ASSERT_TRUE(board.Command("unreachable on"));
  EXPECT_EQ(ReceiveAtEnd(waiting.get()), 0) << "the client is dropped";
  {
    // Closed while still trying, so that a retry cannot come in later.
    UniqueFd attempt = StartConnect(board.tcpAddress());
    ASSERT_TRUE(attempt.valid());
    ASSERT_EQ(ConnectOutcome(attempt.get(), 300ms), EINPROGRESS);
  }
  ASSERT_TRUE(board.Command("unreachable off"));
  UniqueFd fresh = StartConnect(board.tcpAddress());
  ASSERT_TRUE(fresh.valid());
  ASSERT_EQ(ConnectOutcome(fresh.get(), 5s), 0);
  EXPECT_EQ(Ask(fresh.get(), kQuery, 5), "04 02 01 0D 0A");
}

}  // namespace
}  // namespace pinwright::vboard
