// The error codes of the board link, named for what they mean here. Several
// share a number (and so a message) with an entry of the shell's table.
#pragma once

#include <cstdint>

#include "shell/error_codes.h"

namespace pinwright {

// A serial read that brought no complete reply; the same number as a port
// that cannot be opened.
inline constexpr int32_t kNoCompleteReply = kSerialOpenFailed;
// A serial write that failed.
inline constexpr int32_t kSerialWriteFailed = kSerialGetOptionFailed;
// Every TCP failure: start-up, lookup, socket, connect and send. The
// transport keeps the failure's own text (Transport::lastTcpFailure).
inline constexpr int32_t kTcpFailure = kLostConnection;
// A TCP receive that failed.
inline constexpr int32_t kTcpReceiveFailed = -1;

}  // namespace pinwright
