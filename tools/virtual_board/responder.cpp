/*
 * Turns one framed command into the board's reply and applies its effect to BoardState. Respond
 * first checks the frame against its measured shape and answers a reboot at once. Otherwise it
 * dispatches on the opcode, passing an Arguments view over the bytes between the sub-code and the
 * CR LF. Read and query only look at the state, while set and write change it. A refused value, or
 * an unknown read, set or write sub-code, gets the same error reply; an unknown query gets a bare
 * echo.
 */
#include "responder.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "frame_layout.h"

namespace pinwright::vboard {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kErrorMark = 0x45;  // 'E'
constexpr std::array<uint8_t, 6> kPwmPins{3, 5, 6, 9, 10, 11};

// The reply is 45 00 0D 0A, whatever the command was.
Reply NotUnderstood() { return {{kErrorMark, 0x00, kCr, kLf}}; }

// Opcode and sub-code repeated, then `data`, then CR LF.
Reply Answer(uint8_t opcode, uint8_t code, const Bytes& data = {}) {
  // For example, Answer(kOpRead, 0x01, {7, 1}) gives 02 01 07 01 0D 0A.
  Reply reply;
  reply.bytes.reserve(data.size() + 4);
  reply.bytes.push_back(opcode);
  reply.bytes.push_back(code);
  for (const uint8_t byte : data) reply.bytes.push_back(byte);
  reply.bytes.push_back(kCr);
  reply.bytes.push_back(kLf);
  return reply;
}

bool IsPin(uint8_t pin) { return pin < kPinCount; }
bool IsAnalogPin(uint8_t pin) {
  return pin >= kFirstAnalogPin && pin < kFirstAnalogPin + kAnalogPinCount;
}
bool IsPwmPin(uint8_t pin) {
  return std::find(kPwmPins.begin(), kPwmPins.end(), pin) != kPwmPins.end();
}
bool AllPins(std::initializer_list<uint8_t> pins) {
  return std::all_of(pins.begin(), pins.end(), IsPin);
}
bool IsFlag(uint8_t value) { return value <= 1; }
// Big-endian: Word(0x01, 0x90) is 0x0190, which is 400.
uint16_t Word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }
// Low byte first, the opposite of Word: 400 is sent as 90 01.
Bytes LittleEndian(uint16_t value) {
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}
template <size_t N>
Bytes AsBytes(const std::array<uint8_t, N>& values) {
  return Bytes(values.begin(), values.end());
}
Bytes TextWithTerminator(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0x00);
  return bytes;
}
// Each operand is built by Word and so is at most 65535, which means the size_t sum cannot wrap.
bool FitsEeprom(size_t address, size_t count) { return address + count <= kEepromSize; }

// The command's argument bytes, between the sub-code and the CR LF.
class Arguments {
 public:
  // The view holds a reference, so the frame must outlive it. Indexing is unchecked and relies on
  // WellFormed having checked the length; for example, a 5-byte query 0A frame has exactly one
  // argument byte.
  explicit Arguments(const Bytes& frame) : frame_(frame) {}
  // The four bytes left out are the opcode, the sub-code, CR and LF. WellFormed lets through no
  // frame shorter than that.
  size_t size() const { return frame_.size() - 4; }
  uint8_t operator[](size_t i) const { return frame_[2 + i]; }
  const uint8_t* From(size_t i) const { return frame_.data() + 2 + i; }
  std::string Text(size_t from, size_t length) const {
    const auto begin = frame_.begin() + static_cast<ptrdiff_t>(2 + from);
    return std::string(begin, begin + static_cast<ptrdiff_t>(length));
  }

 private:
  const Bytes& frame_;
};

Reply RespondToRead(uint8_t code, const Arguments& args, const BoardState& state) {
  switch (code) {
    case 0x01:
      // Reads end at the first CR LF instead of having a fixed shape, so the argument count is
      // checked here: exactly one pin byte.
      if (args.size() != 1 || !IsPin(args[0])) break;
      return Answer(kOpRead, code, {args[0], state.digitalLevels[args[0]]});
    case 0x02: {
      if (args.size() != 1 || !IsAnalogPin(args[0])) break;
      // Readings are stored per analog pin, counting from kFirstAnalogPin, and are sent high byte
      // first.
      const uint16_t reading = state.analogReadings[args[0] - kFirstAnalogPin];
      return Answer(kOpRead, code,
                    {args[0], static_cast<uint8_t>(reading >> 8), static_cast<uint8_t>(reading)});
    }
    case 0x03: {
      if (args.size() != 4) break;
      const size_t address = Word(args[0], args[1]);
      const size_t count = Word(args[2], args[3]);
      if (!FitsEeprom(address, count)) break;
      // The reply data is two 00 bytes, the count as received, and then count bytes of EEPROM
      // starting at the address.
      Bytes data{0x00, 0x00, args[2], args[3]};
      data.insert(data.end(), state.eeprom.begin() + static_cast<ptrdiff_t>(address),
                  state.eeprom.begin() + static_cast<ptrdiff_t>(address + count));
      return Answer(kOpRead, code, data);
    }
    case 0x04:  // iic
    case 0x05:  // spi
      // Device address or chip select, then the count to read.
      if (args.size() < 2) break;
      // Only the argument count is checked, and the echo carries no data.
      return Answer(kOpRead, code);
    default:
      break;
  }
  return NotUnderstood();
}

Reply RespondToQuery(uint8_t code, const Arguments& args, const BoardState& state) {
  switch (code) {
    case 0x01:
      return Answer(kOpQuery, code, AsBytes(state.firmwareVersion));
    case 0x02:
      return Answer(kOpQuery, code, {static_cast<uint8_t>(state.lanType)});
    case 0x03:
      return Answer(kOpQuery, code, AsBytes(state.ethernetIp));
    case 0x04:
      return Answer(kOpQuery, code, AsBytes(state.ethernetSubnetMask));
    case 0x05:
      return Answer(kOpQuery, code, AsBytes(state.pinModes));
    case 0x06:
      return Answer(kOpQuery, code, AsBytes(state.lcdPins));
    case 0x07:
      return Answer(kOpQuery, code, {state.lcdEnabled});
    case 0x08:
      return Answer(kOpQuery, code, AsBytes(state.stepperPins));
    case 0x09:
      return Answer(kOpQuery, code, {state.stepperEnabled});
    case 0x0A:
      // This is the only query with an argument. MeasureQuery gave its frame 5 bytes, so args[0]
      // exists.
      if (!IsPin(args[0])) return NotUnderstood();
      return Answer(kOpQuery, code, {args[0], state.pinModes[args[0]]});
    case 0x0D:
    case 0x13:
      // Both sub-codes answer with wifiSsid followed by a 00.
      return Answer(kOpQuery, code, TextWithTerminator(state.wifiSsid));
    case 0x0E:
      return Answer(kOpQuery, code, AsBytes(state.ethernetMac));
    case 0x0F:
      // The stepper values are sent low byte first, unlike the analog reading.
      return Answer(kOpQuery, code, LittleEndian(state.stepperSpeed));
    case 0x10:
      return Answer(kOpQuery, code, LittleEndian(state.stepperAcceleration));
    case 0x11:
      return Answer(kOpQuery, code, LittleEndian(state.stepperMaxSpeed));
    case 0x12:
      return Answer(kOpQuery, code, {static_cast<uint8_t>(state.stepperMode)});
    default:
      // Codes with no meaning: the bare echo, which the plug-in reports as
      // not implemented.
      return Answer(kOpQuery, code);
  }
}

// Applies a set command; false when its value is one the board refuses.
bool ApplySet(uint8_t code, const Arguments& args, BoardState& state) {
  // Each case checks its value before storing anything, so a refused set leaves the state
  // unchanged.
  switch (code) {
    case 0x01:
      if (!IsFlag(args[0])) return false;
      state.cursorOn = args[0] != 0;
      return true;
    case 0x02:
      if (!IsFlag(args[0])) return false;
      state.cursorBlink = args[0] != 0;
      return true;
    case 0x03:
      // Only 1, 2 and 3 reach the cast.
      if (args[0] < 1 || args[0] > 3) return false;
      state.lanType = static_cast<LanType>(args[0]);
      return true;
    case 0x04:
      std::copy_n(args.From(0), 4, state.ethernetIp.begin());
      return true;
    case 0x05:
      std::copy_n(args.From(0), 4, state.ethernetSubnetMask.begin());
      return true;
    case 0x06:
      // Both pins are checked before either one is stored.
      if (!AllPins({args[0], args[1]})) return false;
      state.wifiRxPin = args[0];
      state.wifiTxPin = args[1];
      return true;
    case 0x07:
      // The arguments are 00, the text and 00, and Text(1, size - 2) drops both 00 bytes. With
      // "ab" the arguments are 4 bytes and the text is 2.
      state.wifiSsid = args.Text(1, args.size() - 2);
      return true;
    case 0x08:
      state.wifiPassword = args.Text(1, args.size() - 2);
      return true;
    case 0x09:
      std::copy_n(args.From(0), 6, state.ethernetMac.begin());
      return true;
    case 0x0A:
      if (!AllPins({args[0], args[1], args[2], args[3], args[4], args[5]})) return false;
      std::copy_n(args.From(0), 6, state.lcdPins.begin());
      return true;
    case 0x0B:
      if (!IsFlag(args[0])) return false;
      state.lcdEnabled = args[0] != 0;
      return true;
    case 0x0C:
      if (!AllPins({args[0], args[1], args[2], args[3]})) return false;
      std::copy_n(args.From(0), 4, state.stepperPins.begin());
      return true;
    case 0x0D:
      if (!IsFlag(args[0])) return false;
      state.stepperEnabled = args[0] != 0;
      return true;
    case 0x0E:
      // Both the pin and the mode are checked, the mode against the range
      // kPinModeNone..kLastPinMode.
      if (!IsPin(args[0]) || args[1] < kPinModeNone || args[1] > kLastPinMode) return false;
      state.pinModes[args[0]] = args[1];
      return true;
    case 0x0F:
      state.stepperSpeed = Word(args[0], args[1]);
      return true;
    case 0x10:
      state.stepperAcceleration = Word(args[0], args[1]);
      return true;
    case 0x11:
      state.stepperMaxSpeed = Word(args[0], args[1]);
      return true;
    case 0x12:
      if (!IsFlag(args[0])) return false;
      state.stepperEngaged = args[0] != 0;
      return true;
    case 0x13:
      if (args[0] < 1 || args[0] > 2) return false;
      state.stepperMode = static_cast<StepperMode>(args[0]);
      return true;
    default:
      return false;
  }
}

Reply RespondToWrite(uint8_t code, const Arguments& args, BoardState& state) {
  switch (code) {
    case 0x01:
      // The level must be 0 or 1.
      if (!IsPin(args[0]) || !IsFlag(args[1])) break;
      state.digitalLevels[args[0]] = args[1];
      return Answer(kOpWrite, code);
    case 0x02:
      // Only pins 3, 5, 6, 9, 10 and 11 accept a value, and any byte from 0 to 255 is stored.
      if (!IsPwmPin(args[0])) break;
      state.pwmValues[args[0]] = args[1];
      return Answer(kOpWrite, code);
    case 0x03: {
      // The position is signed, so FF FE is -2.
      const auto position = static_cast<int16_t>(Word(args[1], args[2]));
      // MeasureWrite lets through only kinds 01 and 02, so any kind other than 01 here is the
      // stepper, which has no pin byte.
      if (args[0] == 0x01) {
        if (!IsPwmPin(args[3])) break;
        state.servoPositions[args[3]] = position;
      } else {
        state.stepperPosition = position;
      }
      return Answer(kOpWrite, code);
    }
    case 0x04: {
      const uint8_t line = args[0];
      if (line != 1 && line != 2) break;
      state.lcdLines[line - 1] = args.Text(1, args.size() - 2);
      return Answer(kOpWrite, code, {line});
    }
    case 0x05: {
      const size_t address = Word(args[0], args[1]);
      const size_t count = Word(args[2], args[3]);
      if (!FitsEeprom(address, count)) break;
      // MeasureFrame fixed the frame at 6 + count + 2 bytes, so exactly count data bytes follow
      // the four header arguments.
      std::copy_n(args.From(4), count, state.eeprom.begin() + static_cast<ptrdiff_t>(address));
      return Answer(kOpWrite, code);
    }
    case 0x06:  // iic: device address, then the data
    case 0x07:  // spi: chip select, then the data
      // Only the device address or chip select has to be present, and the data is not stored.
      if (args.size() < 1) break;
      return Answer(kOpWrite, code);
    case 0x09:
      if (!IsPin(args[0])) break;
      // The tone is the pin, then two big-endian words from argument bytes 1..2 and 3..4. The
      // latest tone replaces any earlier one.
      state.lastTone = Tone{args[0], Word(args[1], args[2]), Word(args[3], args[4])};
      return Answer(kOpWrite, code);
    default:
      break;
  }
  return NotUnderstood();
}

// Whole command, CR LF at its end, and the length its shape asks for.
bool WellFormed(const Bytes& frame) {
  // The minimum is 3 bytes so that a reboot frame, 06 0D 0A, can pass.
  if (frame.size() < 3 || frame[frame.size() - 2] != kCr || frame.back() != kLf) return false;
  const FrameLength measured = MeasureFrame(frame.data(), frame.size());
  switch (measured.shape) {
    case Shape::kFixedLength:
      // A frame that the reader cut at the first CR LF, because its fixed shape did not fit, has
      // the wrong length here and is refused.
      return measured.length == frame.size();
    case Shape::kToLineEnd:
      // Opcode and sub-code at least, before the CR LF.
      return frame.size() >= 4;
    default:
      return false;
  }
}

}  // namespace

Reply Respond(const std::vector<uint8_t>& frame, BoardState& state) {
  if (!WellFormed(frame)) return NotUnderstood();
  const uint8_t opcode = frame[0];
  if (opcode == kOpReboot) {
    // A reboot does not touch the state. The reply is the opcode and CR LF, with reboot set on it.
    Reply reply{{kOpReboot, kCr, kLf}};
    reply.reboot = true;
    return reply;
  }
  const uint8_t code = frame[1];
  const Arguments args(frame);
  switch (opcode) {
    case kOpRead:
      return RespondToRead(code, args, state);
    case kOpQuery:
      return RespondToQuery(code, args, state);
    case kOpSet:
      if (!ApplySet(code, args, state)) return NotUnderstood();
      // The whole command repeated: the plug-in compares every byte.
      return {frame};
    case kOpWrite:
      return RespondToWrite(code, args, state);
    default:
      return NotUnderstood();
  }
}

}  // namespace pinwright::vboard
