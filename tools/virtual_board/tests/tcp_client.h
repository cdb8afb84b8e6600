// A client of the board's TCP port 5001, as the tests need one.
#pragma once

#include <chrono>
#include <string>

#include "unique_fd.h"

namespace pinwright::vboard::testing {

// A connected socket, or an invalid one when the connect fails.
UniqueFd Connect(const std::string& address);

// A socket whose connect has started (non-blocking), or an invalid one when
// the connect failed at once.
UniqueFd StartConnect(const std::string& address);

// How a started connect stands after waiting up to `timeout`: 0 when it
// completed, EINPROGRESS when it is still going on, else its error.
int ConnectOutcome(int socket, std::chrono::milliseconds timeout);

// Sends the command (hexadecimal pairs) and reads `replyLength` bytes back.
std::string Ask(int socket, const std::string& command, size_t replyLength);

// What a receive says once the board has sent everything: 0 when the board
// closed in an orderly way (FIN), -1 with errno when it reset the connection
// or sent nothing in 5 s (EAGAIN), 1 when more bytes came.
int ReceiveAtEnd(int socket);

}  // namespace pinwright::vboard::testing
