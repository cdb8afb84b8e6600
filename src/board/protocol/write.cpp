/*
 * Encodes the write-family commands: each encoder checks its call parameters, appends argument
 * bytes through a FrameWriter from `start` and closes the frame with EndCommand. EEPROM writes
 * take two steps: ReadEepromBlock turns the parameters into an EepromBlock, then EncodeWriteEeprom
 * frames one piece of it per index, PieceCount pieces in all. DecodeWriteReply and
 * WriteReplyLength check and size the board's reply to a sent write command, and most codes need
 * only the echo.
 */
#include "board/protocol/write.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "board/device_manager.h"
#include "board/pins.h"
#include "board/protocol/ascii_text.h"
#include "board/protocol/number_text.h"
#include "board/protocol/reply_decoders.h"
#include "board/protocol/split_string.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

// 0D 0A and the 00 after them.
constexpr uint32_t kFrameEnd = 3;

// Appends argument bytes from `start` and ends the frame. Nothing is ever
// written outside the buffer: callers test Fits() for data of any length.
class FrameWriter {
 public:
  FrameWriter(CommandBuffer& buffer, int32_t start)
      : buffer_(buffer), at_(static_cast<uint32_t>(std::max(start, 0))) {}

  // The sum is taken in 64 bits, so a huge count cannot wrap past the test.
  bool Fits(uint64_t count) const { return at_ + count + kFrameEnd <= buffer_.size(); }
  // at() throws std::out_of_range past the buffer's end instead of writing there; only the low 8
  // bits are kept.
  void Byte(uint32_t value) { buffer_.at(at_++) = static_cast<uint8_t>(value & 0xFF); }
  // The low 16 bits, high byte first.
  void Word(uint32_t value) {
    // 1000 gives 03 E8.
    Byte(value >> 8);
    Byte(value);
  }
  int32_t End(DeviceManager& manager) {
    // The line end and its 00 always fit: Fits() kept room for them.
    return EndCommand(manager, buffer_.data(), at_);
  }

 private:
  CommandBuffer& buffer_;
  uint32_t at_;
};

// Parameter `position` of the call, counted from 1 (1 is the connectionID).
const std::string* Parameter(const std::vector<std::string>& parameters, size_t position) {
  // Position 0 and any position past the last parameter answer nullptr.
  return position >= 1 && position <= parameters.size() ? &parameters[position - 1] : nullptr;
}

std::optional<int32_t> DecimalParameter(const std::vector<std::string>& parameters,
                                        size_t position) {
  const std::string* text = Parameter(parameters, position);
  if (text == nullptr) return std::nullopt;
  return ParseDecimal32(*text);
}

// A fraction accepts the decimal comma too: "0,5" is one half.
std::optional<double> ParseFraction(std::string text) {
  // Every comma becomes a point, so "1,5" parses as 1.5.
  std::replace(text.begin(), text.end(), ',', '.');
  return ParseDouble(text);
}

// Truncated toward zero; nothing for infinities, NaN and values whose
// integer part lies outside 32 signed bits.
std::optional<int32_t> Truncated32(double value) {
  // Each bound lies one past its limit and is excluded, so -2147483648.9 still truncates to the
  // lowest int32 and 2147483647.9 to the highest.
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// The range of a signed number stored in `size` bytes.
bool FitsBytes(int64_t value, uint32_t size) {
  if (size >= 8) return true;
  // Size 1 gives limit 128, so -128 to 127 fit and 200 does not; size 2 gives -32768 to 32767.
  const int64_t limit = int64_t{1} << (size * 8 - 1);
  return value >= -limit && value < limit;
}

}  // namespace

std::optional<MotorKind> MotorKindFromName(std::string name) {
  // Lower-cased first, so "Servo" and "STEPPER" match.
  name = AsciiLower(std::move(name));
  if (name == "servo") return kMotorServo;
  if (name == "stepper") return kMotorStepper;
  return std::nullopt;
}

int32_t EncodeWriteOutputState(DeviceManager& manager, const std::string& pin,
                               const std::string& state, CommandBuffer& buffer, int32_t start) {
  const int32_t number = PinFromName(pin);
  // Only pin numbers 2 to 13 are accepted, and the state must be exactly "0" or "1".
  if (number < 2 || number > 13) return kWrongParameter;
  if (state != "0" && state != "1") return kWrongParameter;
  FrameWriter frame(buffer, start);
  frame.Byte(static_cast<uint32_t>(number));
  frame.Byte(state == "1" ? 1 : 0);
  return frame.End(manager);
}

int32_t EncodeWriteAnalog(DeviceManager& manager, const std::string& pin, const std::string& value,
                          CommandBuffer& buffer, int32_t start) {
  const int32_t number = PinFromName(pin);
  if (!IsPwmPin(number)) return kWrongParameter;
  const auto level = ParseDecimal32(value);
  // The level is one byte: 0 to 255, with no wrap.
  if (!level || *level < 0 || *level > 255) return kWrongParameter;
  FrameWriter frame(buffer, start);
  frame.Byte(static_cast<uint32_t>(number));
  frame.Byte(static_cast<uint32_t>(*level));
  return frame.End(manager);
}

int32_t EncodeWriteDisplayString(DeviceManager& manager, const std::string& line,
                                 const std::string& text, CommandBuffer& buffer, int32_t start) {
  const auto number = ParseDecimal32(line);
  if (!number || (*number != 1 && *number != 2)) return kWrongParameter;
  FrameWriter frame(buffer, start);
  // The line byte, the text and its terminating 00.
  if (!frame.Fits(uint64_t{text.size()} + 2)) return kWrongParameter;
  frame.Byte(static_cast<uint32_t>(*number));
  // Text bytes go out as they are, an inner 00 included.
  for (const char c : text) frame.Byte(static_cast<uint8_t>(c));
  frame.Byte(0x00);
  return frame.End(manager);
}

int32_t EncodeWriteMotorPosition(DeviceManager& manager, const std::vector<std::string>& parameters,
                                 CommandBuffer& buffer, int32_t start) {
  const std::string* kindText = Parameter(parameters, 3);
  if (kindText == nullptr) return kWrongParameter;
  const auto kind = MotorKindFromName(*kindText);
  if (!kind) return kWrongParameter;
  // Only the low 16 bits travel; the position has no range of its own.
  const auto position = DecimalParameter(parameters, 4);
  if (!position) return kWrongParameter;

  FrameWriter frame(buffer, start);
  // A stepper frame is the kind byte and the position word; parameter 5 is not read.
  if (*kind == kMotorStepper) {
    frame.Byte(kMotorStepper);
    frame.Word(static_cast<uint32_t>(*position));
    return frame.End(manager);
  }
  const std::string* pinText = Parameter(parameters, 5);
  if (pinText == nullptr) return kWrongParameter;
  const int32_t pin = PinFromName(*pinText);
  if (!IsPwmPin(pin)) return kWrongParameter;
  // A servo frame adds the PWM pin after the position: kind, high byte, low byte, pin.
  frame.Byte(kMotorServo);
  frame.Word(static_cast<uint32_t>(*position));
  frame.Byte(static_cast<uint32_t>(pin));
  return frame.End(manager);
}

int32_t EncodeWriteIic(DeviceManager& manager, const std::vector<std::string>& parameters,
                       CommandBuffer& buffer, int32_t start) {
  const auto address = DecimalParameter(parameters, 4);
  if (!address) return kWrongParameter;
  const auto count = DecimalParameter(parameters, 5);
  if (!count) return kWrongParameter;
  // The count keeps its low 8 bits, so 257 reads one value; it is not sent itself, the frame being
  // the address byte and then the values.
  const uint32_t n = static_cast<uint32_t>(*count) & 0xFF;

  FrameWriter frame(buffer, start);
  // The address keeps its low 8 bits.
  frame.Byte(static_cast<uint32_t>(*address));
  for (uint32_t i = 1; i <= n; ++i) {
    const auto value = DecimalParameter(parameters, 5 + i);
    if (!value) return kWrongParameter;
    // Each value keeps its low 8 bits; parameters past 5 + n are not read.
    frame.Byte(static_cast<uint32_t>(*value));
  }
  return frame.End(manager);
}

int32_t EncodeWriteSpi(DeviceManager& manager, const std::vector<std::string>& parameters,
                       CommandBuffer& buffer, int32_t start) {
  const std::string* chipSelect = Parameter(parameters, 3);
  if (chipSelect == nullptr) return kWrongParameter;
  const int32_t pin = PinFromName(*chipSelect);
  if (pin < 2 || pin > 10) return kWrongParameter;
  const std::string* list = Parameter(parameters, 4);
  if (list == nullptr) return kWrongParameter;
  // An empty list splits into no piece, so the frame is the pin byte alone.
  const std::vector<std::string> pieces = SplitString(*list, ";");

  FrameWriter frame(buffer, start);
  // Room for the pin byte and one byte per piece is checked before anything is written.
  if (!frame.Fits(uint64_t{pieces.size()} + 1)) return kWrongParameter;
  frame.Byte(static_cast<uint32_t>(pin));
  for (const std::string& piece : pieces) {
    const auto value = ParsePrefixed32(piece);
    if (!value) return kWrongParameter;
    // Only the parsed value's low 8 bits are sent.
    frame.Byte(*value);
  }
  return frame.End(manager);
}

int32_t EncodeWriteTone(DeviceManager& manager, const std::vector<std::string>& parameters,
                        CommandBuffer& buffer, int32_t start) {
  const std::string* frequencyText = Parameter(parameters, 4);
  const std::string* durationText = Parameter(parameters, 5);
  if (frequencyText == nullptr || durationText == nullptr) return kWrongParameter;
  const auto frequency = ParseFraction(*frequencyText);
  const auto seconds = ParseFraction(*durationText);
  if (!frequency || !seconds) return kWrongParameter;

  // The duration is in seconds: "0,25" gives 250 ms, while 1.5 gives 1500 and is refused.
  const auto milliseconds = Truncated32(*seconds * 1000.0);
  if (!milliseconds || *milliseconds > 1000) return kWrongParameter;
  // 440.7 Hz truncates to 440, sent as 01 B8; only the low 16 bits travel.
  const auto hertz = Truncated32(*frequency);
  if (!hertz) return kWrongParameter;
  // A plain number, not a pin name: "A0" is refused.
  const auto pin = DecimalParameter(parameters, 3);
  if (!pin) return kWrongParameter;

  FrameWriter frame(buffer, start);
  // The frame is the pin byte, the frequency word, then the duration word.
  frame.Byte(static_cast<uint32_t>(*pin));
  frame.Word(static_cast<uint32_t>(*hertz));
  frame.Word(static_cast<uint32_t>(*milliseconds));
  return frame.End(manager);
}

uint32_t EepromBlock::PieceCount() const {
  const auto size = static_cast<uint32_t>(data.size());
  // A ceiling division; an empty block still counts as one piece, the zero-length frame
  // EncodeWriteEeprom allows at index 0.
  return size == 0 ? 1 : (size + kEepromPieceMax - 1) / kEepromPieceMax;
}

int32_t ReadEepromBlock(const std::vector<std::string>& parameters, EepromBlock& block) {
  const auto address = DecimalParameter(parameters, 4);
  const auto size = DecimalParameter(parameters, 5);
  if (!address || !size) return kWrongParameter;
  const uint32_t address16 = static_cast<uint32_t>(*address) & 0xFFFF;
  const uint32_t size16 = static_cast<uint32_t>(*size) & 0xFFFF;
  // Address and size are cut to 16 bits before the window test, so a size of 65537 counts as 1.
  if (address16 + size16 > kEepromWindow) return kWrongParameter;

  const std::string* typeText = Parameter(parameters, 3);
  if (typeText == nullptr) return kWrongParameter;
  const std::string type = AsciiLower(*typeText);
  // The address and cleared data are stored before the type is checked, so a refused call still
  // leaves the block changed.
  block.address = static_cast<uint16_t>(address16);
  block.data.clear();

  if (type == "text") {
    const std::string* text = Parameter(parameters, 6);
    if (text == nullptr) return kWrongParameter;
    // A text longer than the size is cut to it; a shorter one is not padded.
    const size_t taken = std::min<size_t>(text->size(), size16);
    block.data.assign(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(taken));
    return kNoError;
  }
  if (type != "number") return kWrongParameter;
  for (size_t position = 6; position <= parameters.size(); ++position) {
    // The width test sits inside the loop, so with no number given any size passes and the block
    // stays empty.
    if (size16 != 1 && size16 != 2 && size16 != 4 && size16 != 8) return kWrongParameter;
    const auto value = ParseDecimal64(parameters[position - 1]);
    if (!value || !FitsBytes(*value, size16)) return kWrongParameter;
    // Many numbers can add up past the window; no write may leave it.
    if (address16 + block.data.size() + size16 > kEepromWindow) return kWrongParameter;
    const auto bits = static_cast<uint64_t>(*value);
    // Bytes go high first: size 2 and 258 give 01 02; a negative value sends its two's-complement
    // bits, -1 in size 2 as FF FF.
    for (uint32_t i = size16; i-- > 0;) block.data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return kNoError;
}

int32_t EncodeWriteEeprom(DeviceManager& manager, const EepromBlock& block, uint32_t index,
                          CommandBuffer& buffer, int32_t start) {
  const uint64_t offset = uint64_t{index} * kEepromPieceMax;
  // An index past the data is refused, as is one landing exactly on its end, except index 0 of an
  // empty block.
  if (offset > block.data.size() || (offset == block.data.size() && offset != 0)) {
    return kWrongParameter;
  }
  const auto count =
      static_cast<uint32_t>(std::min<uint64_t>(block.data.size() - offset, kEepromPieceMax));
  FrameWriter frame(buffer, start);
  // Four bytes for the address and count words ahead of the data.
  if (!frame.Fits(uint64_t{count} + 4)) return kWrongParameter;
  // The piece's address is the block's plus its offset, cut to 16 bits by Word.
  frame.Word(block.address + static_cast<uint32_t>(offset));
  frame.Word(count);
  for (uint32_t i = 0; i < count; ++i) frame.Byte(block.data[offset + i]);
  return frame.End(manager);
}

int32_t DecodeWriteReply(DeviceManager&, const uint8_t* command, int32_t, const Reply& reply,
                         std::string&) {
  switch (command[1]) {
    case kWriteDisplayString:
      // The board repeats the line it wrote.
      return reply.received > 2 && reply.buffer[2] == command[2] ? kNoError : kInvalidResponse;
    case kWriteOutputState:
    case kWriteAnalog:
    case kWriteMotorPosition:
    case kWriteEeprom:
    case kWriteIic:
    case kWriteSpi:
    case kWriteTone:
      return kNoError;
    default:
      // A write code not listed answers kNotImplemented rather than success.
      return kNotImplemented;
  }
}

uint32_t WriteReplyLength(const uint8_t* command) {
  // The echoed opcode and code, CR LF; a display write's reply also carries
  // the line it wrote. Whatever else a board adds is never read.
  return command[1] == kWriteDisplayString ? 5 : 4;
}

}  // namespace pinwright
