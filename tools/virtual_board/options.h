// The command line of the virtual board.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pinwright::vboard {

inline constexpr uint16_t kBoardTcpPort = 5001;

// The exit status when another listener holds the TCP address at start: the
// tests then start the board on another address.
inline constexpr int kExitAddressTaken = 3;

struct Options {
  bool help = false;
  std::optional<std::string> serialName;                // --serial NAME
  std::string portDir;                                  // --port-dir, $PINWRIGHT_PORT_DIR, else "."
  std::optional<std::string> wineDosDevices;            // --wine-dosdevices DIR
  std::optional<std::string> tcpAddress;                // --tcp ADDR
  uint16_t tcpPort = kBoardTcpPort;                     // --tcp-port N
  std::chrono::milliseconds rebootDelay{300};           // --reboot-delay-ms N
  bool stayAwayAfterReboot = false;                     // --stay-away-after-reboot
  bool corruptSetEcho = false;                          // --corrupt-set-echo
  bool trace = false;                                   // --trace
  bool staleLine = false;                               // --stale-line
  bool restartOnLineSet = false;                        // --restart-on-line-set
  std::optional<std::string> controlSocket;             // --control PATH
  std::array<uint8_t, 4> firmwareVersion{1, 0, 0, 16};  // --firmware A.B.C.D
  bool stepperEnabled = false;                          // --stepper-enabled
  bool tcpNoLineEnd = false;                            // --tcp-no-line-end
  std::vector<uint8_t> noise;                           // --noise HEX
  std::chrono::milliseconds noiseGap{0};                // --noise-gap-ms N
  bool heartbeat = false;                               // --heartbeat
  bool trickle = false;                                 // --trickle
  bool hangUp = false;                                  // --hang-up
  bool unreachable = false;                             // --unreachable
};

// `arguments` without the program name; `portDirFromEnvironment` is
// $PINWRIGHT_PORT_DIR when set. The options, or the text of the error.
std::variant<Options, std::string> ParseOptions(
    const std::vector<std::string>& arguments,
    const std::optional<std::string>& portDirFromEnvironment);

std::string HelpText();

}  // namespace pinwright::vboard
