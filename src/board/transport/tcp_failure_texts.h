// The texts attached to TCP failures; the handlers record them as the
// message of the failing call.
#pragma once

namespace pinwright {

inline constexpr const char kWinsockStartupFailed[] = "WSAStartup failed";
inline constexpr const char kLookupFailedPrefix[] = "getaddrinfo failed with error: ";
inline constexpr const char kSocketFailedPrefix[] = "socket failed with error: ";
inline constexpr const char kUnableToConnect[] = "Unable to connect to server!\n";
inline constexpr const char kSendFailed[] = "ERROR writing to socket";

}  // namespace pinwright
