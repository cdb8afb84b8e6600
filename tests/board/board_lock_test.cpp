// A server host calls the handlers from several threads: every handler that
// reaches a board, and the idle poll that reads the boards of script events,
// must speak to the board only while it holds the board-work lock. The board
// here notes each serial and TCP operation that another thread could have
// entered at the same moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "functions/handlers.h"
#include "handler_fixture.h"
#include "shell_test_host.h"

namespace pinwright {
namespace {

using test::Bytes;

// Forwards to the scripted board; notes every operation, "unlocked" when
// another thread could take the lock while it ran.
class LockCheckingTransport final : public Transport {
 public:
  explicit LockCheckingTransport(test::ScriptedTransport& board) : board_(board) {}

  int32_t SerialOpen(Connection& connection) override {
    return Note("serial open", [&] { return board_.SerialOpen(connection); });
  }
  int32_t SerialRead(const Connection& connection, uint8_t* buffer, uint32_t max,
                     uint32_t* received) override {
    return Note("serial read",
                [&] { return board_.SerialRead(connection, buffer, max, received); });
  }
  int32_t SerialWrite(const Connection& connection, const uint8_t* bytes, uint32_t count) override {
    return Note("serial write", [&] { return board_.SerialWrite(connection, bytes, count); });
  }
  int32_t SerialClose(const Connection& connection) override {
    return Note("serial close", [&] { return board_.SerialClose(connection); });
  }
  int32_t TcpConnect(Connection& connection, int32_t port,
                     std::optional<std::chrono::milliseconds> bound) override {
    return Note("tcp connect", [&] { return board_.TcpConnect(connection, port, bound); });
  }
  int32_t TcpReceive(const Connection& connection, uint8_t* buffer, int32_t max, uint32_t* received,
                     std::chrono::milliseconds bound) override {
    return Note("tcp receive",
                [&] { return board_.TcpReceive(connection, buffer, max, received, bound); });
  }
  int32_t TcpSend(Connection& connection, const uint8_t* bytes, uint32_t count) override {
    return Note("tcp send", [&] { return board_.TcpSend(connection, bytes, count); });
  }
  int32_t TcpClose(const Connection& connection) override {
    return Note("tcp close", [&] { return board_.TcpClose(connection); });
  }
  bool TcpDiscardPending(const Connection& connection) override {
    return Note("tcp discard", [&] { return board_.TcpDiscardPending(connection) ? 1 : 0; }) != 0;
  }

  std::vector<std::string> operations;

 private:
  template <typename Operation>
  int32_t Note(const std::string& name, Operation operation) {
    operations.push_back(testing::BoardWorkIsFree() ? "unlocked " + name : name);
    const int32_t code = operation();
    SetTcpFailure(board_.lastTcpFailure());
    return code;
  }

  test::ScriptedTransport& board_;
};

class BoardLock : public test::HandlerTest<testing::ShellTest> {
 protected:
  BoardLock() : HandlerTest(0xB10C) {
    manager_.UseServices(checking_, clock_);
    // The scripted board keeps the virtual clock the fixture gave it.
    board_.UseClock(clock_);
    // A serial board that repeats every command, as most replies begin. A
    // TCP board that answers nothing makes the exchange reconnect and send
    // again: more board work.
    board_.onWrite = [this](const Bytes& command) {
      Bytes reply(command);
      if (reply.size() > 2 && reply.back() == 0x00) reply.pop_back();
      board_.Arrive(reply);
    };
  }

  LockCheckingTransport checking_{board_};
};

TEST_F(BoardLock, EveryHandlerSpeaksToTheBoardOnlyUnderTheLock) {
  ASSERT_EQ(testing::Init(57), 57);
  const std::string tcp = "192.168.1.20";
  const struct {
    const char* name;
    HostFunctionHandler handler;
    std::vector<std::string> parameters;
    bool idle;  // an idle message follows: the poll reads the board
  } cases[] = {
      {"Connect serial", Arduino_Connect, {"COM5"}, false},
      {"Connect TCP", Arduino_Connect, {"192.168.1.21"}, false},
      {"Disconnect", Arduino_Disconnect, {"COM3"}, false},
      {"Reboot", Arduino_Reboot, {"COM3"}, false},
      {"Get", Arduino_Get, {"firmwareVersion", "COM3"}, false},
      {"Get TCP", Arduino_Get, {"firmwareVersion", tcp}, false},
      {"Set", Arduino_Set, {"lcdEnabled", "1", "COM3"}, false},
      {"Read", Arduino_Read, {"COM3", "inputState", "7"}, false},
      {"Write", Arduino_Write, {"COM3", "outputstate", "13", "1"}, false},
      {"Write TCP", Arduino_Write, {tcp, "outputstate", "13", "1"}, false},
      // It speaks to no board itself; the poll of its event does.
      {"SetScriptEvent", Arduino_SetScriptEvent, {"COM3", "oninputchange", "Door", "7"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager_.scriptEvents.clear();
    manager_.openConnections.clear();
    manager_.knownDevices.clear();
    Connection serial("COM3");
    Connection network(tcp);
    ASSERT_EQ(manager_.Connect(serial), 0);
    ASSERT_EQ(manager_.Connect(network), 0);
    checking_.operations.clear();

    Call(c.handler, c.parameters);
    if (c.idle) testing::Send(kHostMessageIdle, 0);

    EXPECT_FALSE(checking_.operations.empty()) << "the board was spoken to";
    std::string unlocked;
    for (const std::string& operation : checking_.operations) {
      if (operation.rfind("unlocked ", 0) == 0) unlocked += operation + "; ";
    }
    EXPECT_EQ(unlocked, "");
    EXPECT_TRUE(testing::BoardWorkIsFree()) << "released when the call returns";
  }
}

}  // namespace
}  // namespace pinwright
