// The socket work of the board: its TCP port, and the Unix control socket.
#pragma once

#include <cstdint>
#include <string>

#include "unique_fd.h"

namespace pinwright::vboard {

// A non-blocking listener on `address`:`port`; throws std::system_error.
UniqueFd ListenTcp(const std::string& address, uint16_t port);

// A non-blocking listener at `path`, replacing a stale socket file there;
// throws std::system_error.
UniqueFd ListenUnix(const std::string& path);

// The next waiting connection, non-blocking, or an invalid fd.
UniqueFd AcceptConnection(int listener);

// Closes with FIN, after draining what the peer sent, so the bytes just
// sent reach it before the close does.
void CloseGracefully(UniqueFd& connection);

// Closes with RST, as a board that loses power would.
void CloseWithReset(UniqueFd& connection);

}  // namespace pinwright::vboard
