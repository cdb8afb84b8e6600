/*
 * Keeps the process's record of open board links and opens and closes them through the injected
 * Transport, waiting on the injected Clock. Connect sends a dotted IPv4 id to TCP port 5001; any
 * other id gets a serial open, a handshake write, a one-second sleep and a read. Each success is
 * copied into openConnections and, once per id, into knownDevices. FindConnection and Disconnect
 * locate records through IndexOf, so references handed out go stale when the vector changes.
 */
#include "board/device_manager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "board/board_codes.h"
#include "board/ipv4_address.h"
#include "board/protocol/frame.h"

namespace pinwright {
namespace {

constexpr uint32_t kHandshakeReplyMax = 6;

}  // namespace

DeviceManager& DeviceManager::Instance() {
  static DeviceManager manager(PlatformTransport(), SystemClock());
  return manager;
}

DeviceManager::DeviceManager(Transport& transport, Clock& clock)
    : transport_(&transport), clock_(&clock) {
  // The transport waits on the same clock, so a clock that never sleeps also makes the transport's
  // waits instant.
  transport_->UseClock(clock);
}

void DeviceManager::UseServices(Transport& transport, Clock& clock) {
  transport_ = &transport;
  clock_ = &clock;
  transport_->UseClock(clock);
}

std::string DeviceManager::FailureText(int32_t code, std::string text) const {
  // Only a TCP failure with no text of its own falls back to the text Connect or an exchange
  // stored; any other code keeps `text`, empty or not.
  if (text.empty() && code == kTcpFailure) return lastTransportFailure;
  return text;
}

size_t DeviceManager::IndexOf(const std::string& id) const {
  for (size_t i = 0; i < openConnections.size(); ++i) {
    // "-1" matches the record at hand, which is always the first.
    if (openConnections[i].connectionID == id || id == "-1") return i;
  }
  return openConnections.size();
}

Connection& DeviceManager::FindConnection(const std::string& id) {
  const size_t index = IndexOf(id);
  return index < openConnections.size() ? openConnections[index] : noConnection;
}

int32_t DeviceManager::Connect(Connection& connection) {
  lastTransportFailure.clear();
  // Because "-1" matches the first record, Connect("-1") answers kAlreadyConnected whenever any
  // link is open.
  if (IndexOf(connection.connectionID) < openConnections.size()) return kAlreadyConnected;

  if (IsDottedIpv4(connection.connectionID)) {
    const int32_t code = transport_->TcpConnect(connection, kBoardTcpPort, std::nullopt);
    if (code != kNoError) {
      lastTransportFailure = transport_->lastTcpFailure();
      return code;
    }
  } else {
    const int32_t code = transport_->SerialOpen(connection);
    if (code != kNoError) return code;
    // The board's answer is not looked at: a board that stays silent is
    // connected all the same.
    transport_->SerialWrite(connection, kHandshake.data(),
                            static_cast<uint32_t>(kHandshake.size()));
    clock_->Sleep(std::chrono::milliseconds(1000));
    std::array<uint8_t, kHandshakeReplyMax> answer{};
    uint32_t received = 0;
    transport_->SerialRead(connection, answer.data(), kHandshakeReplyMax, &received);
  }

  // Out of memory while recording: a link that is not recorded must not stay
  // open.
  try {
    openConnections.push_back(connection);
  } catch (...) {
    CloseLink(connection);
    throw;
  }
  try {
    // Connections compare by connectionID only, so a board connected again later is recorded once.
    if (std::find(knownDevices.begin(), knownDevices.end(), connection) == knownDevices.end()) {
      knownDevices.push_back(connection);
    }
  } catch (...) {
    // Undoes the push above, so a failed record leaves openConnections as it was.
    openConnections.pop_back();
    CloseLink(connection);
    throw;
  }
  return kNoError;
}

int32_t DeviceManager::CloseLink(const Connection& connection) {
  return connection.IsSerial() ? transport_->SerialClose(connection)
                               : transport_->TcpClose(connection);
}

int32_t DeviceManager::Disconnect(std::string id) {
  const size_t index = IndexOf(id);
  if (index >= openConnections.size()) return kNotConnected;
  const int32_t code = CloseLink(openConnections[index]);
  // The record is erased even when the close failed; the close's code is still answered.
  openConnections.erase(openConnections.begin() + static_cast<std::ptrdiff_t>(index));
  return code;
}

std::string DeviceManager::ConnectedDeviceIds() const {
  std::string ids;
  for (size_t i = 0; i < openConnections.size(); ++i) {
    if (i > 0) ids += '\r';
    ids += openConnections[i].connectionID;
  }
  return ids;
}

}  // namespace pinwright
