#include "board/protocol/query_reply.h"

#include <algorithm>
#include <array>
#include <new>

#include "board/device_manager.h"
#include "board/pins.h"
#include "board/protocol/number_text.h"
#include "board/protocol/query.h"
#include "board/protocol/reply_decoders.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

constexpr int32_t kDataStart = 2;
constexpr int32_t kBoardPins = 20;

// A pin byte is read as signed: anything outside 0..19 has no name.
std::string PinText(const Reply& reply, int32_t index) {
  const int32_t pin = static_cast<int8_t>(ReplyByte(reply, index));
  return PinName(static_cast<uint32_t>(pin));
}

// "RS=12;E=11;..." from consecutive pin bytes.
std::string PinList(const Reply& reply, std::initializer_list<const char*> labels) {
  std::string text;
  int32_t index = kDataStart;
  for (const char* label : labels) {
    if (index != kDataStart) text += ';';
    text += label;
    text += '=';
    text += PinText(reply, index++);
  }
  return text;
}

std::string JoinBytes(const Reply& reply, int32_t count, char separator,
                      std::string (*format)(uint8_t)) {
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (i != 0) text += separator;
    text += format(ReplyByte(reply, kDataStart + i));
  }
  return text;
}

int32_t Fail(std::string& result) {
  result = kCouldNotParse;
  return kInvalidResponse;
}

using Decoder = int32_t (*)(const Reply&, int32_t, std::string&);

// A query code's decoder, and the length its layout fixes: the two echoed
// bytes, the data, CR LF; 0 where none is fixed.
struct Layout {
  Decoder decode;
  uint32_t length;
};

constexpr uint32_t Data(uint32_t bytes) { return static_cast<uint32_t>(kDataStart) + bytes + 2; }
constexpr uint32_t kUpToLineEnd = 0;
// A text ends at its first 00, which fixes the reply's length once it has
// come; a board may leave it out, and the reply then ends at its line end.
constexpr uint32_t kUpToTextEnd = ~uint32_t{0};

// Indexed by query code; codes outside the table have no decoder.
constexpr std::array<Layout, 20> kLayouts = {{
    {nullptr, kUpToLineEnd},
    {DecodeFirmwareVersion, Data(4)},
    {DecodeLanType, Data(1)},
    {DecodeIpAddress, Data(4)},
    {DecodeIpAddress, Data(4)},
    {DecodeBoardInfo, Data(kBoardPins)},
    {DecodeLcdSetting, Data(6)},
    {DecodeEnabledFlag, Data(1)},
    {DecodeStepperSetting, Data(4)},
    {DecodeEnabledFlag, Data(1)},
    {DecodePinSetting, Data(2)},
    {DecodeNotImplemented, kUpToLineEnd},
    {DecodeNotImplemented, kUpToLineEnd},
    {DecodeWifiText, kUpToTextEnd},
    {DecodeMacAddress, Data(6)},
    {DecodeStepperNumber, Data(2)},
    {DecodeStepperNumber, Data(2)},
    {DecodeStepperNumber, Data(2)},
    {DecodeStepperMode, Data(1)},
    {DecodeWifiText, kUpToTextEnd},
}};

}  // namespace

int32_t DecodeFlagByte(const Reply& reply, int32_t index, int32_t, std::string& result) {
  switch (ReplyByte(reply, index)) {
    case 0x00:
      result = "0";
      return kNoError;
    case 0x01:
      result = "1";
      return kNoError;
    default:
      return Fail(result);
  }
}

int32_t DecodeWordLittleEndian(const Reply& reply, int32_t index, std::string& result) {
  const uint32_t value = ReplyByte(reply, index) + 256u * ReplyByte(reply, index + 1);
  result = FormatDecimal(value);
  return kNoError;
}

int32_t DecodeFirmwareVersion(const Reply& reply, int32_t, std::string& result) {
  result =
      JoinBytes(reply, 4, '.', [](uint8_t b) { return FormatDecimal(static_cast<int8_t>(b)); });
  return kNoError;
}

int32_t DecodeLanType(const Reply& reply, int32_t, std::string& result) {
  const char* name = LanTypeName(ReplyByte(reply, kDataStart));
  if (name == nullptr) return Fail(result);
  result = name;
  return kNoError;
}

int32_t DecodeIpAddress(const Reply& reply, int32_t, std::string& result) {
  result = JoinBytes(reply, 4, '.', [](uint8_t b) { return FormatDecimal(b); });
  return kNoError;
}

int32_t DecodeBoardInfo(const Reply& reply, int32_t, std::string& result) {
  std::string text;
  for (int32_t pin = 0; pin < kBoardPins; ++pin) {
    text += pin < kFirstAnalogPin ? "pin " + FormatDecimal(pin)
                                  : "pin a" + FormatDecimal(pin - kFirstAnalogPin);
    text += ": ";
    text += PinModeName(static_cast<int8_t>(ReplyByte(reply, kDataStart + pin)));
    text += '\r';
  }
  result = std::move(text);
  return kNoError;
}

int32_t DecodeLcdSetting(const Reply& reply, int32_t, std::string& result) {
  result = PinList(reply, {"RS", "E", "D4", "D5", "D6", "D7"});
  return kNoError;
}

int32_t DecodeEnabledFlag(const Reply& reply, int32_t mode, std::string& result) {
  return DecodeFlagByte(reply, kDataStart, mode, result);
}

int32_t DecodeStepperSetting(const Reply& reply, int32_t, std::string& result) {
  result = PinList(reply, {"IN1", "IN2", "IN3", "IN4"});
  return kNoError;
}

// Byte 2 repeats the pin asked for; only the mode in byte 3 counts.
int32_t DecodePinSetting(const Reply& reply, int32_t, std::string& result) {
  const int8_t mode = static_cast<int8_t>(ReplyByte(reply, kDataStart + 1));
  result = PinModeName(mode);
  return mode >= 1 && mode <= 14 ? kNoError : kInvalidResponse;
}

int32_t DecodeNotImplemented(const Reply&, int32_t, std::string&) { return kNotImplemented; }

// Up to the first 00, and never past what arrived: without a 00 the text
// ends with the reply's own CR LF.
int32_t DecodeWifiText(const Reply& reply, int32_t, std::string& result) {
  const uint32_t end = ReceivedBytes(reply);
  if (end <= static_cast<uint32_t>(kDataStart)) {
    result.clear();
    return kNoError;
  }
  const auto first = reply.buffer.begin() + kDataStart;
  const auto last = std::find(first, reply.buffer.begin() + end, uint8_t{0x00});
  result.assign(first, last);
  return kNoError;
}

int32_t DecodeMacAddress(const Reply& reply, int32_t, std::string& result) {
  result = JoinBytes(reply, 6, ':', [](uint8_t b) { return FormatHexUpper(b); });
  return kNoError;
}

int32_t DecodeStepperNumber(const Reply& reply, int32_t, std::string& result) {
  return DecodeWordLittleEndian(reply, kDataStart, result);
}

// An unknown mode leaves the result alone: the error table's text is shown.
int32_t DecodeStepperMode(const Reply& reply, int32_t, std::string& result) {
  const char* name = StepperModeName(ReplyByte(reply, kDataStart));
  if (name == nullptr) return kInvalidResponse;
  result = name;
  return kNoError;
}

int32_t DecodeQueryReply(DeviceManager&, const uint8_t* command, int32_t, const Reply& reply,
                         std::string& result, int32_t mode) {
  const uint8_t code = command[1];
  if (code >= kLayouts.size() || kLayouts[code].decode == nullptr) return kNotImplemented;
  try {
    return kLayouts[code].decode(reply, mode, result);
  } catch (const std::bad_alloc&) {
    // Out of memory while building the text: report it as an unreadable reply.
    try {
      result = kCouldNotParse;
    } catch (const std::bad_alloc&) {
    }
    return kInvalidResponse;
  }
}

uint32_t QueryReplyLength(const uint8_t* command, const Reply& gathered) {
  const uint8_t code = command[1];
  if (code >= kLayouts.size()) return kUpToLineEnd;
  if (kLayouts[code].length != kUpToTextEnd) return kLayouts[code].length;
  // Through the text's first 00 once it has come.
  for (uint32_t at = kDataStart; at < ReceivedBytes(gathered); ++at) {
    if (gathered.buffer[at] == 0x00) return Data(at + 1 - kDataStart);
  }
  return kUpToLineEnd;
}

}  // namespace pinwright
