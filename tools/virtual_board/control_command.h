// The commands a test or a person gives the board on its control channel,
// one a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pinwright::vboard {

// The longest wait between noise and reply, for the command and the option:
// the pauses of one noise together.
inline constexpr int kMaxNoiseGapMs = 600000;

// Bytes sent as one write, then a pause before whatever follows them.
struct TimedPiece {
  std::vector<uint8_t> bytes;
  int milliseconds = 0;
};

struct ControlCommand {
  enum class Kind {
    kInput,
    kAnalog,
    kEeprom,
    kSilent,
    kWrongEcho,
    kWrongLine,
    kSplit,
    kLineEnd,
    kNoise,
    kNoiseOnce,
    kTail,
    kHeartbeat,
    kTrickle,
    kHangUp,
    kUnreachable,
    kClose,
    kCloseOn,
    kBannerOn,
    kAnswerWith,
    kAway,
    kTrace,
    kState,
    kQuit
  };
  Kind kind = Kind::kState;
  int pin = 0;                      // input, analog
  int value = 0;                    // input, analog
  bool on = false;                  // the on|off switches
  int address = 0;                  // eeprom
  std::vector<uint8_t> bytes{};     // eeprom; tail, the frame starts (none: "off")
  std::vector<uint8_t> reply{};     // answer-with: what the board sends instead
  std::vector<TimedPiece> noise{};  // noise, noise-once: in order, then the reply (none: "off")
  bool reset = false;               // close-on: RST rather than FIN
};

// The command, or the text of an "error: ..." answer (without that prefix).
std::variant<ControlCommand, std::string> ParseControlCommand(std::string_view line);

// The command list for --help.
extern const char kControlHelp[];

}  // namespace pinwright::vboard
