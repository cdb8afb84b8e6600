/*
 * Encodes the value of each set command into the command buffer from a caller-given start and
 * closes the frame through EndCommand; SetReplyLength measures a set reply from its echoed set
 * code. Every encoder tests Fits before writing, so the value bytes, CR LF and the 00 stay inside
 * the buffer. List values are split on ";" and each "key=PIN" part goes through EncodeKeyedPins to
 * its slot; the encoders that split text run inside Guarded, so an allocation failure becomes a
 * refusal.
 */
#include "board/protocol/set.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "board/device_manager.h"
#include "board/pins.h"
#include "board/protocol/ascii_text.h"
#include "board/protocol/number_text.h"
#include "board/protocol/query.h"
#include "board/protocol/reply_decoders.h"
#include "board/protocol/split_string.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

constexpr int32_t kRefused = kWrongParameter;

constexpr int32_t kPinModeAnalogInput = 4;
constexpr int32_t kPinModeAnalogOutput = 5;

constexpr std::array<uint8_t, 6> kDefaultLcdPins = {12, 11, 5, 4, 3, 2};
constexpr std::array<uint8_t, 4> kDefaultStepperPins = {8, 9, 10, 11};
constexpr std::array<const char*, 6> kLcdKeys = {"rs", "e", "d4", "d5", "d6", "d7"};
constexpr std::array<const char*, 4> kStepperKeys = {"in1", "in2", "in3", "in4"};
constexpr std::array<const char*, 2> kWifiKeys = {"rx", "tx"};

// Whether k value bytes at `start`, the line end and the 00 fit the buffer.
bool Fits(int32_t start, size_t k) {
  // The 3 is CR, LF and the 00: with start 2 and a buffer of N bytes, k may be at most N - 5.
  return start >= 0 && static_cast<size_t>(start) + k + 3 <= kCommandBufferSize;
}

// The line end and the 00 after k value bytes; the bytes sent run through LF.
int32_t Finish(DeviceManager& manager, CommandBuffer& buffer, int32_t start, size_t k) {
  return EndCommand(manager, buffer.data(), static_cast<size_t>(start) + k);
}

int32_t EncodeByte(DeviceManager& manager, int32_t byte, CommandBuffer& buffer, int32_t start) {
  // A negative byte is refused; one above 255 keeps only its low 8 bits.
  if (byte < 0 || !Fits(start, 1)) return kRefused;
  buffer[static_cast<size_t>(start)] = static_cast<uint8_t>(byte);
  return Finish(manager, buffer, start, 1);
}

// Each part is "key=PIN": the pin goes to the key's slot after `start`.
// False for a part of another shape, an unknown key or a text that names no
// pin; the slots written before it keep their new pins.
template <size_t N>
bool EncodeKeyedPins(const std::vector<std::string>& parts, const std::array<const char*, N>& keys,
                     CommandBuffer& buffer, int32_t start) {
  for (const std::string& part : parts) {
    std::vector<std::string> keyAndPin = SplitString(part, "=");
    if (keyAndPin.size() != 2) return false;
    const std::string key = AsciiLower(std::move(keyAndPin[0]));
    size_t slot = 0;
    while (slot < N && key != keys[slot]) ++slot;
    if (slot == N) return false;
    if (!EncodePinByte(std::move(keyAndPin[1]), buffer.data(),
                       start + static_cast<int32_t>(slot))) {
      return false;
    }
  }
  return true;
}

// The list encoders split texts and so can run out of memory; that is a
// refusal like any other and must not leave the plug-in.
template <typename Body>
int32_t Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return kRefused;
  }
}

// The whole text is six groups of two hex digits, each of the first five
// followed by ":" or "-" (mixed separators allowed). Checked by hand rather
// than with a regular expression, whose character ranges would follow the
// host process's locale.
bool IsMacAddress(const std::string& text) {
  constexpr size_t kLength = 6 * 3 - 1;
  if (text.size() != kLength) return false;
  for (size_t i = 0; i < kLength; ++i) {
    // Positions 2, 5, 8, 11 and 14 are separators and the other twelve must be hex digits, so
    // "0a:1B-2c:3D:4e-5F" passes.
    const bool separator = i % 3 == 2;
    if (separator ? (text[i] != ':' && text[i] != '-') : HexDigitValue(text[i]) < 0) return false;
  }
  return true;
}

// Bytes sent per set code, opcode through LF; 0 for the texts.
constexpr std::array<uint8_t, kLastSetCode + 1> kSetLengths = {0,  5, 5, 5, 8, 8, 6, 0, 0, 10,
                                                               10, 5, 8, 5, 6, 6, 6, 6, 5, 5};

}  // namespace

uint32_t SetReplyLength(const Reply& gathered) {
  const uint8_t code = ReplyByte(gathered, 1);
  // A code past kLastSetCode answers 0, as the texts do.
  return code < kSetLengths.size() ? kSetLengths[code] : 0;
}

int32_t EncodeSetBoolean(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                         int32_t start) {
  if (value != "0" && value != "1") return kRefused;
  // Subtracting '0' turns "0" and "1" into 0 and 1; "01" or " 1" are refused before.
  return EncodeByte(manager, value[0] - '0', buffer, start);
}

int32_t EncodeSetWord(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                      int32_t start) {
  const std::optional<int32_t> number = ParseDecimal32(value);
  if (!number || !Fits(start, 2)) return kRefused;
  // Cast to unsigned so the shifts keep the two's-complement bits: 1000 gives 03 E8, -1 gives FF
  // FF, 65536 gives 00 00.
  const auto bits = static_cast<uint32_t>(*number);
  buffer[static_cast<size_t>(start)] = static_cast<uint8_t>(bits >> 8);
  buffer[static_cast<size_t>(start) + 1] = static_cast<uint8_t>(bits);
  return Finish(manager, buffer, start, 2);
}

int32_t EncodeSetIpAddress(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                           int32_t start) {
  return Guarded([&] {
    const std::vector<std::string> pieces = SplitString(value, ".");
    if (pieces.size() < 4 || !Fits(start, 4)) return kRefused;
    for (size_t i = 0; i < 4; ++i) {
      const std::optional<int32_t> number = ParseDecimal32(pieces[i]);
      if (!number) return kRefused;
      // Only the low 8 bits are kept: 300 stores 2C, -1 stores FF. A later piece that fails to
      // parse refuses after the earlier bytes were written.
      buffer[static_cast<size_t>(start) + i] = static_cast<uint8_t>(static_cast<uint32_t>(*number));
    }
    return Finish(manager, buffer, start, 4);
  });
}

int32_t EncodeSetLanType(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                         int32_t start) {
  return EncodeByte(manager, LanTypeFromName(value), buffer, start);
}

int32_t EncodeSetWifiSetting(DeviceManager& manager, const std::string& value,
                             CommandBuffer& buffer, int32_t start) {
  return Guarded([&] {
    const std::vector<std::string> parts = SplitString(value, ";");
    // Exactly two parts are needed; EncodeKeyedPins then refuses a key other than rx or tx.
    if (parts.size() != 2 || !Fits(start, 2)) return kRefused;
    if (!EncodeKeyedPins(parts, kWifiKeys, buffer, start)) return kRefused;
    return Finish(manager, buffer, start, 2);
  });
}

int32_t EncodeSetText(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                      int32_t start) {
  // k counts both 00s around the text: "abc" gives k 5, the frame holding 00, the three bytes, 00,
  // then CR LF.
  const size_t k = value.size() + 2;
  if (!Fits(start, k)) return kRefused;
  const size_t at = static_cast<size_t>(start);
  buffer[at] = 0x00;
  // The bytes are copied raw with no terminator added, and a 00 inside the value goes out as it
  // is.
  value.copy(reinterpret_cast<char*>(buffer.data() + at + 1), value.size());
  buffer[at + 1 + value.size()] = 0x00;
  return Finish(manager, buffer, start, k);
}

int32_t EncodeSetMacAddress(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                            int32_t start) {
  if (!IsMacAddress(value) || !Fits(start, 6)) return kRefused;
  for (size_t i = 0; i < 6; ++i) {
    // Each byte takes the two digits at 3i and 3i+1: "1A" gives 0x1A.
    buffer[static_cast<size_t>(start) + i] =
        static_cast<uint8_t>(HexDigitValue(value[3 * i]) << 4 | HexDigitValue(value[3 * i + 1]));
  }
  return Finish(manager, buffer, start, 6);
}

int32_t EncodeSetLcdSetting(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                            int32_t start) {
  return Guarded([&] {
    const std::vector<std::string> parts = SplitString(value, ";");
    // An empty value splits into no part and so passes with the defaults; any other value needs
    // exactly six parts.
    if ((!parts.empty() && parts.size() != kLcdKeys.size()) || !Fits(start, kLcdKeys.size())) {
      return kRefused;
    }
    // The defaults are written first, so a key left out keeps its default pin when another key is
    // given twice.
    std::copy(kDefaultLcdPins.begin(), kDefaultLcdPins.end(), buffer.begin() + start);
    if (!EncodeKeyedPins(parts, kLcdKeys, buffer, start)) return kRefused;
    return Finish(manager, buffer, start, kLcdKeys.size());
  });
}

int32_t EncodeSetStepperSetting(DeviceManager& manager, const std::string& value,
                                CommandBuffer& buffer, int32_t start) {
  return Guarded([&] {
    const std::vector<std::string> parts = SplitString(value, ";");
    // Unlike the LCD setting there is no empty form: exactly four parts are required.
    if (parts.size() != kStepperKeys.size() || !Fits(start, kStepperKeys.size())) return kRefused;
    std::copy(kDefaultStepperPins.begin(), kDefaultStepperPins.end(), buffer.begin() + start);
    if (!EncodeKeyedPins(parts, kStepperKeys, buffer, start)) return kRefused;
    return Finish(manager, buffer, start, kStepperKeys.size());
  });
}

int32_t EncodeSetPinSetting(DeviceManager& manager, const std::string& pin, std::string mode,
                            CommandBuffer& buffer, int32_t start) {
  return Guarded([&] {
    const int32_t pinNumber = PinFromName(pin);
    const int32_t modeCode = PinModeFromName(AsciiLower(std::move(mode)));
    if (pinNumber < 0 || modeCode < 0 || !Fits(start, 2)) return kRefused;
    if (modeCode == kPinModeAnalogOutput && !IsPwmPin(pinNumber)) return kRefused;
    // Analog input needs a pin numbered at or above kFirstAnalogPin, so a lower pin number is
    // refused.
    if (modeCode == kPinModeAnalogInput && pinNumber < kFirstAnalogPin) return kRefused;
    buffer[static_cast<size_t>(start)] = static_cast<uint8_t>(pinNumber);
    buffer[static_cast<size_t>(start) + 1] = static_cast<uint8_t>(modeCode);
    return Finish(manager, buffer, start, 2);
  });
}

int32_t EncodeSetStepperMode(DeviceManager& manager, const std::string& value,
                             CommandBuffer& buffer, int32_t start) {
  // The lookup's answer goes through EncodeByte, so a negative answer is refused there.
  return EncodeByte(manager, StepperModeFromName(value), buffer, start);
}

}  // namespace pinwright
