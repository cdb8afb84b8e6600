// The scan for boards behind the serial ports COM1..COM9.
#include <array>
#include <chrono>

#include "board/device_manager.h"
#include "board/protocol/frame.h"
#include "board/protocol/query.h"
#include "functions/get_board_query.h"

namespace pinwright {
namespace {

constexpr std::array<const char*, 9> kScanPorts = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                                   "COM6", "COM7", "COM8", "COM9"};
constexpr uint32_t kGreetingReplyMax = 8;

// The scan's own handle: closed however the probe ends, and even when an
// open that failed left one behind.
class OpenPort {
 public:
  OpenPort(Transport& transport, const char* name) : transport_(transport), port_(name) {
    opened_ = transport_.SerialOpen(port_) == 0 && port_.IsSerial();
  }
  ~OpenPort() {
    if (port_.IsSerial()) transport_.SerialClose(port_);
  }
  OpenPort(const OpenPort&) = delete;
  OpenPort& operator=(const OpenPort&) = delete;

  bool opened() const { return opened_; }
  Connection& connection() { return port_; }

 private:
  Transport& transport_;
  Connection port_;
  bool opened_ = false;
};

// Greets the board as a connect does, then asks its firmware version.
bool AnswersAsABoard(DeviceManager& manager, Connection& port) {
  Transport& transport = manager.transport();
  transport.SerialWrite(port, kHandshake.data(), static_cast<uint32_t>(kHandshake.size()));
  manager.clock().Sleep(std::chrono::milliseconds(100));
  std::array<uint8_t, kGreetingReplyMax> greeting{};
  uint32_t received = 0;
  transport.SerialRead(port, greeting.data(), kGreetingReplyMax, &received);

  QueryCommand command{};
  const int32_t length = EncodeQuery(manager, kQueryFirmwareVersion, command.data());
  std::string version;
  return manager.Transact(port, command.data(), static_cast<uint32_t>(length), version,
                          kTypeOfDataNumber) == 0;
}

}  // namespace

std::string ListAvailableBoards(DeviceManager& manager) {
  std::string found;
  for (const char* name : kScanPorts) {
    OpenPort port(manager.transport(), name);
    if (!port.opened() || !AnswersAsABoard(manager, port.connection())) continue;
    if (!found.empty()) found += '\r';
    found += name;
  }
  return found;
}

}  // namespace pinwright
