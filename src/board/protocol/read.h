// The read family (opcode 02): digital inputs, analog readings and EEPROM
// bytes, and the unit conversions of an analog reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pinwright {

// The second byte of a read command.
enum ReadCode : uint8_t {
  kReadInputState = 0x01,  // 02 01 pin 0D 0A -> byte 3, signed
  kReadAnalog = 0x02,      // 02 02 pin 0D 0A -> bytes 3 and 4, unsigned 16-bit
  kReadEeprom = 0x03,      // 02 03 AH AL SH SL 0D 0A -> count at 4 and 5, data from 6
  kReadIic = 0x04,         // 02 04 device count bytes... 0D 0A -> not decoded
  kReadSpi = 0x05,         // 02 05 CS count bytes... 0D 0A -> not decoded
};

// The decimal text of high * 256 + low, "0" to "65535".
std::string WordToText(uint8_t high, uint8_t low);

// The temperature and the voltage of a raw analog reading, with six
// decimals and "." as the decimal point whatever the locale. Nothing when the
// raw text does not start with a number in range (a decoded reading always
// does).
std::optional<std::string> RawToTemperature(const std::string& raw);
std::optional<std::string> RawToVoltage(const std::string& raw);

}  // namespace pinwright
