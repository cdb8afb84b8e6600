/*
 * Turns one line of control input into a ControlCommand, or into the error text to answer with.
 * The line is split into words on spaces, tabs and CR. The first word picks a handler by exact,
 * case-sensitive match. Each handler checks the word count, the ranges and the hex arguments
 * before it fills only the fields its Kind uses. Shared shapes (on/off switches, byte lists, bare
 * words) go through small helpers, whose usage messages name the command as typed. kControlHelp
 * describes the same syntax for users, so the ranges it states have to change along with the
 * checks here.
 */
#include "control_command.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board_state.h"
#include "hex_text.h"

namespace pinwright::vboard {
namespace {

using Kind = ControlCommand::Kind;
using Parsed = std::variant<ControlCommand, std::string>;

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  // Each pass skips separators, then takes the run up to the next one. A trailing CR from a CR LF
  // line end is dropped like a space, and an all-blank line gives no words.
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no '+' sign, no leading blanks and no base prefix, and the stop check rejects
  // trailing characters. So "12x", "0x10" and "" fail, just as values outside low..high do.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<int> AnalogPin(std::string_view text) {
  // The letter form comes first: "A3" or "a3" maps to pin 14 + 3 = 17, and only A0..A5 pass, since
  // the digit must be below '0' + 6. Anything else must be the pin number itself, 14..19.
  if (text.size() == 2 && (text[0] == 'A' || text[0] == 'a') && text[1] >= '0' &&
      text[1] < '0' + kAnalogPinCount) {
    return kFirstAnalogPin + (text[1] - '0');
  }
  return Number(text, kFirstAnalogPin, kFirstAnalogPin + kAnalogPinCount - 1);
}

Parsed Switch(Kind kind, const std::vector<std::string_view>& words) {
  // Only exactly "on" or "off" is accepted; "On", or a third word, gives the usage line.
  if (words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
    ControlCommand command{kind};
    command.on = words[1] == "on";
    return command;
  }
  return "usage: " + std::string(words[0]) + " on|off";
}

// "NAME off", or pieces of noise each followed by its pause: "NAME HEX",
// "NAME HEX MS", "NAME HEX MS HEX MS HEX". A piece without a pause is
// followed at once. Words alternate, so "3000" after a piece is a pause.
Parsed Noise(Kind kind, const std::vector<std::string_view>& words) {
  ControlCommand command{kind};
  const std::string name(words[0]);
  // Off is a command with an empty noise list.
  if (words.size() == 2 && words[1] == "off") return command;
  if (words.size() < 2) return "usage: " + name + " off|HEX [MS [HEX [MS]]...]";
  int total = 0;
  for (size_t i = 1; i < words.size(); i += 2) {
    auto bytes = ParseHexPairs(words[i]);
    if (!bytes) return name + " bytes must be pairs of hexadecimal digits";
    TimedPiece piece{std::move(*bytes)};
    if (i + 1 < words.size()) {
      // The upper bound shrinks by what the earlier pauses used, so their sum can never pass
      // kMaxNoiseGapMs. Once the sum reaches it, every later pause must be 0.
      const auto gap = Number(words[i + 1], 0, kMaxNoiseGapMs - total);
      if (!gap) {
        return name + " gaps must be 0.." + std::to_string(kMaxNoiseGapMs) + " ms together";
      }
      piece.milliseconds = *gap;
      total += *gap;
    }
    command.noise.push_back(std::move(piece));
  }
  return command;
}

// "close-on off" or "close-on HEX reset|fin".
Parsed CloseOn(const std::vector<std::string_view>& words) {
  ControlCommand command{Kind::kCloseOn};
  if (words.size() == 2 && words[1] == "off") return command;
  // Off is checked first, so a two-word "close-on off" never reaches this count check.
  if (words.size() != 3 || (words[2] != "reset" && words[2] != "fin")) {
    return std::string("usage: close-on off|HEX reset|fin");
  }
  auto bytes = ParseHexPairs(words[1]);
  if (!bytes) return std::string("close-on bytes must be pairs of hexadecimal digits");
  command.bytes = std::move(*bytes);
  // reset is true for an RST close and false for an orderly FIN.
  command.reset = words[2] == "reset";
  return command;
}

// "NAME off" or "NAME HEX": bytes, none for off.
Parsed BytesOrOff(Kind kind, const std::vector<std::string_view>& words) {
  ControlCommand command{kind};
  const std::string name(words[0]);
  if (words.size() != 2) return "usage: " + name + " off|HEX";
  // Off is a command whose bytes stay empty.
  if (words[1] == "off") return command;
  auto bytes = ParseHexPairs(words[1]);
  if (!bytes) return name + " bytes must be pairs of hexadecimal digits";
  command.bytes = std::move(*bytes);
  return command;
}

// "answer-with off" or "answer-with HEX-COMMAND HEX-REPLY".
Parsed AnswerWith(const std::vector<std::string_view>& words) {
  ControlCommand command{Kind::kAnswerWith};
  if (words.size() == 2 && words[1] == "off") return command;
  if (words.size() != 3) return std::string("usage: answer-with off|HEX-COMMAND HEX-REPLY");
  auto start = ParseHexPairs(words[1]);
  auto reply = ParseHexPairs(words[2]);
  // Both words must parse, and the reply must hold at least one byte, so an answer always sends
  // something.
  if (!start || !reply || reply->empty()) {
    return std::string("answer-with bytes must be pairs of hexadecimal digits");
  }
  command.bytes = std::move(*start);
  command.reply = std::move(*reply);
  return command;
}

Parsed Bare(Kind kind, const std::vector<std::string_view>& words) {
  // A bare command rejects any extra word instead of ignoring it.
  if (words.size() == 1) return ControlCommand{kind};
  return std::string(words[0]) + " takes no argument";
}

}  // namespace

// This text is printed for users and is never parsed. Each range it states (0..13, A0..A5,
// 0..65535, the EEPROM addresses) has to be kept in step with the checks below by hand.
const char kControlHelp[] =
    "Control commands (standard input, and the --control socket), one a line;\n"
    "each is answered by one line, \"ok\" or \"error: ...\":\n"
    "  input PIN VALUE    digital input level of pin 0..13 (0 or 1; -128..255 is\n"
    "                     sent as that byte)\n"
    "  analog PIN VALUE   reading of A0..A5 (or 14..19), 0..65535\n"
    "  eeprom ADDR HEX    store bytes given as hexadecimal pairs (48690A) from\n"
    "                     EEPROM address ADDR on\n"
    "  silent on|off      receive commands but neither run nor answer them\n"
    "  wrong-echo on|off  answer with a wrong second byte\n"
    "  wrong-line on|off  answer a display write with the other line's number\n"
    "  split on|off       send every reply in two pieces, 150 ms apart\n"
    "  line-end on|off    off: send TCP replies without their closing CR LF (the\n"
    "                     serial link keeps it)\n"
    "  noise off|HEX [MS [HEX [MS]]...]\n"
    "                     send these bytes (hexadecimal pairs, FE13) before every\n"
    "                     reply, on its link; with MS, what follows comes MS ms\n"
    "                     later: more pieces of noise, each with its own pause\n"
    "                     (0201 300 0D010D0A 300), then the reply; the pauses\n"
    "                     together at most 600000 ms\n"
    "  noise-once off|HEX [MS [HEX [MS]]...]\n"
    "                     as noise, before the next reply only, on either link\n"
    "                     (a late reply comes once: the client's resend is\n"
    "                     answered plainly); then off\n"
    "  tail off|HEX       send these bytes inside every reply, after its data and\n"
    "                     before its closing CR LF (204F4B: \" OK\")\n"
    "  heartbeat on|off   send \"HB\" CR LF (48 42 0D 0A) every second on the TCP\n"
    "                     client's link and the pty, whatever comes in (silent too)\n"
    "  trickle on|off     over TCP, answer the wifi-name query (04 13) with 04 13 and\n"
    "                     two letters of the name (x while it has none), then one\n"
    "                     more letter every 60 ms, round and round, never a 00 or\n"
    "                     CR LF, until switched off or the link is dropped; the\n"
    "                     other reply modes leave it be\n"
    "  hang-up on|off     close the TCP connection (FIN) once each reply is out, its\n"
    "                     last piece or its delayed part too; the port listens on\n"
    "  unreachable on|off drop the TCP client and take no connection, the address\n"
    "                     still bound: the accept queue is kept full, so that a\n"
    "                     connect times out rather than being refused; off takes\n"
    "                     connections again (one already trying gets in at its next\n"
    "                     SYN, 1, 3, 7... s after its first)\n"
    "  close              drop the current link: reset the TCP client, replace\n"
    "                     the pty by a new one\n"
    "  close-on off|HEX reset|fin\n"
    "                     the next TCP frame that begins with these bytes (0403) is\n"
    "                     not answered: the board closes the link at once instead,\n"
    "                     reset (RST) or in order (FIN); once, then off\n"
    "  banner-on off|HEX  the next frame, on either link, that begins with these\n"
    "                     bytes is not answered: the board restarts and prints its\n"
    "                     boot banner (CR LF \"Pinwright 1.2\" CR LF \"Ethernet: ...\"\n"
    "                     CR LF) instead; once, then off\n"
    "  answer-with off|HEX-COMMAND HEX-REPLY\n"
    "                     every frame, on either link, that begins with HEX-COMMAND\n"
    "                     (0203) is answered with HEX-REPLY (45000D0A) instead of\n"
    "                     its own reply, and not carried out; the other reply modes\n"
    "                     still shape it; until switched off\n"
    "  away on|off        take the board off: the serial port and its links\n"
    "                     vanish, TCP stops listening; off brings it back\n"
    "  trace on|off       print every frame and link event\n"
    "  state              print the board's state as key=value lines, then ok\n"
    "  quit               end the board (so does the end of standard input)\n";

std::variant<ControlCommand, std::string> ParseControlCommand(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  // A line of nothing but separators is an error, not a no-op.
  if (words.empty()) return std::string("empty command");
  const std::string_view name = words[0];

  if (name == "input") {
    if (words.size() != 3) return std::string("usage: input PIN VALUE");
    // Digital input pins stop below the first analog pin, which gives 0..13.
    const auto pin = Number(words[1], 0, kFirstAnalogPin - 1);
    if (!pin) return std::string("input pin must be 0..13");
    // The range admits both signed and unsigned byte values, -128..255.
    const auto value = Number(words[2], -128, 255);
    if (!value) return std::string("input value must be -128..255");
    ControlCommand command{Kind::kInput};
    command.pin = *pin;
    command.value = *value;
    return command;
  }
  if (name == "analog") {
    if (words.size() != 3) return std::string("usage: analog PIN VALUE");
    const auto pin = AnalogPin(words[1]);
    if (!pin) return std::string("analog pin must be A0..A5 or 14..19");
    const auto value = Number(words[2], 0, 65535);
    if (!value) return std::string("analog value must be 0..65535");
    ControlCommand command{Kind::kAnalog};
    command.pin = *pin;
    command.value = *value;
    return command;
  }
  if (name == "eeprom") {
    if (words.size() != 3) return std::string("usage: eeprom ADDR HEX");
    const auto address = Number(words[1], 0, static_cast<int>(kEepromSize) - 1);
    if (!address)
      return std::string("eeprom address must be 0.." + std::to_string(kEepromSize - 1));
    auto bytes = ParseHexPairs(words[2]);
    if (!bytes) return std::string("eeprom bytes must be pairs of hexadecimal digits");
    // Every byte must fit: from address 1020, four bytes end exactly at 1024 and pass, while five
    // reach 1025 and fail. The sum is done in size_t, so a long hex word cannot overflow it.
    if (static_cast<size_t>(*address) + bytes->size() > kEepromSize) {
      return std::string("eeprom bytes run past the end");
    }
    ControlCommand command{Kind::kEeprom};
    // Only address and bytes are set for kEeprom; the other fields keep their defaults.
    command.address = *address;
    command.bytes = std::move(*bytes);
    return command;
  }
  // Names are compared whole, so "close" and "close-on" do not clash.
  if (name == "silent") return Switch(Kind::kSilent, words);
  if (name == "wrong-echo") return Switch(Kind::kWrongEcho, words);
  if (name == "wrong-line") return Switch(Kind::kWrongLine, words);
  if (name == "split") return Switch(Kind::kSplit, words);
  if (name == "line-end") return Switch(Kind::kLineEnd, words);
  if (name == "noise") return Noise(Kind::kNoise, words);
  if (name == "noise-once") return Noise(Kind::kNoiseOnce, words);
  if (name == "tail") return BytesOrOff(Kind::kTail, words);
  if (name == "heartbeat") return Switch(Kind::kHeartbeat, words);
  if (name == "trickle") return Switch(Kind::kTrickle, words);
  if (name == "hang-up") return Switch(Kind::kHangUp, words);
  if (name == "unreachable") return Switch(Kind::kUnreachable, words);
  if (name == "away") return Switch(Kind::kAway, words);
  if (name == "trace") return Switch(Kind::kTrace, words);
  if (name == "close") return Bare(Kind::kClose, words);
  if (name == "close-on") return CloseOn(words);
  if (name == "banner-on") return BytesOrOff(Kind::kBannerOn, words);
  if (name == "answer-with") return AnswerWith(words);
  if (name == "state") return Bare(Kind::kState, words);
  if (name == "quit") return Bare(Kind::kQuit, words);
  // Anything not matched above is reported with the first word as typed.
  return "unknown command: " + std::string(name);
}

}  // namespace pinwright::vboard
