/*
 * Turns the argument list into an Options value or an error text, reading one argument at a time.
 * Names found in the flag table set a bool, and every other known option takes the next argument
 * as its value and checks it. A few rules that span several options are checked after the loop.
 * Number and FirmwareVersion do the numeric checks, and HelpText appends the control command list
 * to the option list.
 */
#include "options.h"

#include <arpa/inet.h>

#include <charconv>

#include "control_command.h"
#include "hex_text.h"

namespace pinwright::vboard {
namespace {

// Parses the whole text as a base-10 T within low..high inclusive. "65536" for a port is out of
// range and "80x" leaves text unread, so both give nullopt, as does an empty text.
template <typename T>
std::optional<T> Number(const std::string& text, T low, T high) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Four dot-separated parts, each -128..255 and sent as its byte: the
// plug-in reads them as signed bytes, so both spellings are useful.
std::optional<std::array<uint8_t, 4>> FirmwareVersion(const std::string& text) {
  std::array<uint8_t, 4> version{};
  size_t start = 0;
  // The version needs exactly three dots. Each of the first three parts must end at a dot and the
  // last must not, so "1.2.3" and "1.2.3.4.5" both fail.
  for (size_t part = 0; part < version.size(); ++part) {
    const size_t dot = text.find('.', start);
    const bool last = part + 1 == version.size();
    if ((dot == std::string::npos) != last) return std::nullopt;
    const auto value =
        Number<int>(text.substr(start, last ? std::string::npos : dot - start), -128, 255);
    if (!value) return std::nullopt;
    // A negative part wraps to its byte, so -1 and 255 both give FF.
    version[part] = static_cast<uint8_t>(*value);
    start = dot + 1;
  }
  return version;
}

// The switch an option without a value turns on, or nullptr.
bool* Flag(Options& options, const std::string& option) {
  // This is a pointer-to-member table, so one list serves any Options object. The pointer returned
  // points into `options`.
  static const struct {
    const char* name;
    bool Options::*field;
  } kFlags[] = {
      {"--stay-away-after-reboot", &Options::stayAwayAfterReboot},
      {"--stepper-enabled", &Options::stepperEnabled},
      {"--trace", &Options::trace},
      {"--corrupt-set-echo", &Options::corruptSetEcho},
      {"--stale-line", &Options::staleLine},
      {"--restart-on-line-set", &Options::restartOnLineSet},
      {"--tcp-no-line-end", &Options::tcpNoLineEnd},
      {"--heartbeat", &Options::heartbeat},
      {"--trickle", &Options::trickle},
      {"--hang-up", &Options::hangUp},
      {"--unreachable", &Options::unreachable},
  };
  for (const auto& flag : kFlags) {
    if (option == flag.name) return &(options.*flag.field);
  }
  return nullptr;
}

}  // namespace

std::variant<Options, std::string> ParseOptions(
    const std::vector<std::string>& arguments,
    const std::optional<std::string>& portDirFromEnvironment) {
  Options options;
  // The environment value is only a default, and a later --port-dir replaces it.
  options.portDir = portDirFromEnvironment.value_or(".");
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // --help ends parsing at once. Errors in later arguments go unreported, and the checks that
    // span several options are skipped.
    if (option == "--help" || option == "-h") {
      options.help = true;
      return options;
    }
    // Flags take no value, and repeating one just sets it again.
    if (bool* flag = Flag(options, option)) {
      *flag = true;
      continue;
    }
    // Every other option, known or not, takes the next argument as its value, even when that
    // argument starts with "--". So "--tcp --trace" gives --tcp the value "--trace", which then
    // fails its own check.
    if (i + 1 >= arguments.size()) return option + " needs a value (see --help)";
    // The ++i consumes the value, so the loop does not read it again as an option.
    const std::string& value = arguments[++i];
    // When an option that takes a value is repeated, the last value wins.
    if (option == "--serial") {
      // Only a single path component is accepted: a name holding a slash, or "." or "..", is
      // refused.
      if (value.empty() || value.find('/') != std::string::npos || value == "." || value == "..") {
        return "--serial takes a port name such as COM3";
      }
      options.serialName = value;
    } else if (option == "--port-dir") {
      options.portDir = value;
    } else if (option == "--wine-dosdevices") {
      options.wineDosDevices = value;
    } else if (option == "--tcp") {
      in_addr address{};
      // inet_pton returns 1 only for a valid dotted IPv4 address. The text itself is kept, not the
      // parsed address.
      if (inet_pton(AF_INET, value.c_str(), &address) != 1) {
        return "--tcp takes a dotted IPv4 address";
      }
      options.tcpAddress = value;
    } else if (option == "--tcp-port") {
      const auto port = Number<int>(value, 1, 65535);
      if (!port) return "--tcp-port takes a port number 1..65535";
      // The 1..65535 range means the narrowing to uint16_t loses nothing; 0 is refused.
      options.tcpPort = static_cast<uint16_t>(*port);
    } else if (option == "--reboot-delay-ms") {
      const auto delay = Number<int>(value, 0, 600000);
      if (!delay) return "--reboot-delay-ms takes milliseconds 0..600000";
      options.rebootDelay = std::chrono::milliseconds(*delay);
    } else if (option == "--control") {
      options.controlSocket = value;
    } else if (option == "--firmware") {
      const auto version = FirmwareVersion(value);
      if (!version) return "--firmware takes four numbers A.B.C.D, each -128..255";
      options.firmwareVersion = *version;
    } else if (option == "--noise") {
      auto bytes = ParseHexPairs(value);
      if (!bytes) return "--noise takes pairs of hexadecimal digits, such as FE13";
      options.noise = std::move(*bytes);
    } else if (option == "--noise-gap-ms") {
      const auto gap = Number<int>(value, 0, kMaxNoiseGapMs);
      // The upper bound is the same kMaxNoiseGapMs that the control command's noise gap uses.
      if (!gap) return "--noise-gap-ms takes milliseconds 0.." + std::to_string(kMaxNoiseGapMs);
      options.noiseGap = std::chrono::milliseconds(*gap);
    } else {
      return "unknown option " + option + " (see --help)";
    }
  }
  // These checks span several options and run only after every argument is read. At least one link
  // is required, Wine links require a serial port, and a nonzero gap requires noise bytes. A gap
  // of 0 without --noise passes.
  if (!options.serialName && !options.tcpAddress) return "give --serial NAME, --tcp ADDR or both";
  if (options.wineDosDevices && !options.serialName) return "--wine-dosdevices needs --serial";
  if (options.noiseGap.count() > 0 && options.noise.empty()) return "--noise-gap-ms needs --noise";
  return options;
}

std::string HelpText() {
  // The option list comes first, and the control command list from kControlHelp follows it.
  return std::string(
             "Usage: virtual-board [--serial NAME] [--tcp ADDR] [options]\n"
             "\n"
             "Plays a Pinwright board on a pty, on TCP, or both (one board, one state).\n"
             "Prints \"ready\" once the port or listener is up.\n"
             "\n"
             "  --serial NAME            create a pty and the link PORTDIR/NAME to it\n"
             "  --port-dir DIR           where the link goes (default $PINWRIGHT_PORT_DIR,\n"
             "                           else the current directory)\n"
             "  --wine-dosdevices DIR    also link DIR/<name in lower case> (com3) to the pty,\n"
             "                           so that Wine sees the port\n"
             "  --tcp ADDR               listen on ADDR, port 5001\n"
             "  --tcp-port N             listen on port N instead\n"
             "  --reboot-delay-ms N      how long a reboot keeps the board away (300)\n"
             "  --stay-away-after-reboot do not come back after a reboot (until \"away off\")\n"
             "  --corrupt-set-echo       apply set commands, but answer each with its last\n"
             "                           value byte changed\n"
             "  --trace                  print every frame received (<-) and sent (->),\n"
             "                           and the events reboot, link open, link closed;\n"
             "                           noise and heartbeats are sent (->) as writes of\n"
             "                           their own;\n"
             "                           with a serial frame, the line settings the client\n"
             "                           left when they are new (\"line 115200 8N1 flow none\")\n"
             "  --stale-line             start each pty as another program might leave a\n"
             "                           port: 9600 baud, 2 stop bits, RTS/CTS and XON/XOFF\n"
             "                           flow control (a pty always has 8 bits, no parity)\n"
             "  --restart-on-line-set    restart as DTR restarts a board, whenever the\n"
             "                           client changes the pty's line settings: send\n"
             "                           start-up noise and ignore commands for 1 s; a new\n"
             "                           pty holds power-up noise. Traces \"start-up\",\n"
             "                           \"ignored while starting up\", and, at the first\n"
             "                           answer after a restart, \"noise from before the line\n"
             "                           was set is unread\" when the client did not purge it\n"
             "  --control PATH           also take control commands on a Unix socket\n"
             "  --firmware A.B.C.D       the firmware version reported (1.0.0.16)\n"
             "  --stepper-enabled        start with the stepper driver switched on\n"
             "  --tcp-no-line-end        send TCP replies without their closing CR LF\n"
             "                           (\"line-end off\")\n"
             "  --noise HEX              send these bytes before every reply (\"noise HEX\")\n"
             "  --noise-gap-ms N         and the reply N ms after them (\"noise HEX N\")\n"
             "  --heartbeat              send \"HB\" CR LF every second (\"heartbeat on\")\n"
             "  --trickle                drip the wifi name over TCP without end\n"
             "                           (\"trickle on\")\n"
             "  --hang-up                close the TCP connection after every reply\n"
             "                           (\"hang-up on\")\n"
             "  --unreachable            start off the network (\"unreachable on\")\n"
             "  --help                   this text\n"
             "\n"
             "Exit status: 0 when it quits, 1 on a failure, 2 for bad options, 3 when\n"
             "another listener holds the TCP address at start.\n"
             "\n") +
         kControlHelp;
}

}  // namespace pinwright::vboard
