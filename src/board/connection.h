// One board link: a plain value. Copies share the handle values and nothing is
// closed implicitly: DeviceManager::Disconnect closes a board's handle, and an
// exchange closes a socket that failed a send or that it reconnects.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace pinwright {

using SocketHandle = uint64_t;
using SerialHandle = intptr_t;

inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};
inline constexpr SerialHandle kNoSerialHandle = -1;

struct Connection {
  Connection() = default;
  explicit Connection(std::string id) : connectionID(std::move(id)) {}

  bool IsSerial() const { return serialHandle != kNoSerialHandle; }
  bool HasLink() const { return IsSerial() || socket != kNoSocket; }

  std::string connectionID;
  SocketHandle socket = kNoSocket;
  SerialHandle serialHandle = kNoSerialHandle;
  // A TCP board that could not be reached again: no connect is tried for it
  // before this time of the manager's clock.
  std::optional<std::chrono::milliseconds> reconnectPausedUntil;
};

inline bool operator==(const Connection& a, const Connection& b) {
  return a.connectionID == b.connectionID;
}
inline bool operator!=(const Connection& a, const Connection& b) { return !(a == b); }

}  // namespace pinwright
