#include "board/protocol/read.h"

#include "board/device_manager.h"
#include "board/protocol/number_text.h"
#include "board/protocol/reply_decoders.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

constexpr uint32_t kEepromCountHigh = 4;
constexpr uint32_t kEepromData = 6;
constexpr uint32_t kLineEnd = 2;
// 02 01, the pin, its level, CR LF; 02 02, the pin, the reading's two bytes,
// CR LF.
constexpr uint32_t kInputStateReply = 6;
constexpr uint32_t kAnalogReply = 7;

uint32_t EepromCount(const Reply& reply) {
  return ReplyByte(reply, kEepromCountHigh) * 256U + ReplyByte(reply, kEepromCountHigh + 1);
}

// All data bytes as one signed big-endian number; of more than eight bytes
// the last eight count.
int64_t BigEndianSigned(const uint8_t* data, uint32_t count, uint8_t signByte) {
  uint64_t value = (signByte & 0x80) != 0 ? ~uint64_t{0} : 0;
  for (uint32_t i = 0; i < count; ++i) value = (value << 8) | data[i];
  return static_cast<int64_t>(value);
}

int32_t DecodeEeprom(const Reply& reply, std::string& result, int32_t mode) {
  const uint32_t count = EepromCount(reply);
  // A block cut short is no successful read.
  if (kEepromData + count > ReceivedBytes(reply)) {
    result = kCouldNotParse;
    return kInvalidResponse;
  }
  const uint8_t* const data = reply.buffer.data() + kEepromData;
  if (mode == kTypeOfDataText) {
    result.append(reinterpret_cast<const char*>(data), count);
  } else {
    // The sign comes from byte 6 even for an empty block, where a
    // well-formed reply has its CR there.
    result = FormatDecimal(BigEndianSigned(data, count, ReplyByte(reply, kEepromData)));
  }
  return kNoError;
}

}  // namespace

int32_t DecodeReadReply(DeviceManager&, const uint8_t* command, int32_t, const Reply& reply,
                        std::string& result, int32_t mode) {
  switch (command[1]) {
    case kReadInputState:
      result = FormatDecimal(static_cast<int8_t>(ReplyByte(reply, 3)));
      return kNoError;
    case kReadAnalog:
      result = WordToText(ReplyByte(reply, 3), ReplyByte(reply, 4));
      return kNoError;
    case kReadEeprom:
      return DecodeEeprom(reply, result, mode);
    default:
      // The firmware answers I2C and SPI reads, but what they return is not
      // decoded.
      return kNotImplemented;
  }
}

uint32_t ReadReplyLength(const uint8_t* command, const Reply& gathered) {
  switch (command[1]) {
    case kReadInputState:
      return kInputStateReply;
    case kReadAnalog:
      return kAnalogReply;
    case kReadEeprom: {
      // Until the header is in, only the least an EEPROM reply has.
      if (ReceivedBytes(gathered) < kEepromData) return kEepromData + kLineEnd;
      // A count past what the link carries is answered whole all the same:
      // the gathering refuses it.
      return kEepromData + EepromCount(gathered) + kLineEnd;
    }
    default:
      // I2C and SPI replies carry what the device sent.
      return 0;
  }
}

std::string WordToText(uint8_t high, uint8_t low) { return FormatDecimal(high * 256 + low); }

std::optional<std::string> RawToTemperature(const std::string& raw) {
  const std::optional<double> x = ParseDouble(raw);
  if (!x) return std::nullopt;
  return FormatFixed6((*x * 500.0) / 1023.0 - 0.5);
}

std::optional<std::string> RawToVoltage(const std::string& raw) {
  const std::optional<int32_t> value = ParseDecimal32(raw);
  if (!value) return std::nullopt;
  const auto v = static_cast<uint16_t>(*value);
  return FormatFixed6((v * 5.0) / 1023.0);
}

}  // namespace pinwright
