/*
 * Checks Arduino_Read's parameters for each value id and writes the read command into a
 * CommandBuffer: the read code at byte 1, its arguments, then CR LF. I2C and SPI both check their
 * own target and then share EncodeTransfer for the count and the data bytes. Every check either
 * writes bytes or sets a message and answers false through Refuse. ReadCommandLength later finds
 * the command's end by its CR LF, and ParseTypeOfData also serves the caller when choosing how to
 * read the reply.
 */
#include <cstddef>
#include <utility>

#include "board/device_manager.h"
#include "board/protocol/ascii_text.h"
#include "board/protocol/frame.h"
#include "board/protocol/number_text.h"
#include "board/protocol/read.h"
#include "functions/read_request.h"

namespace pinwright {

// Shared by every Arduino_Read call, which works under the board-work lock taken by the handler
// frame.
CommandBuffer ReadCommandBuffer{};

namespace {

constexpr char kInvalidParameterCount[] = "Invalid parameter count";
constexpr char kNumbersOfBytes[] = "numberOfBytes has to be number";
// The highest EEPROM address the firmware reads from.
constexpr uint32_t kLastEepromAddress = 700;
// An I2C or SPI command through its line end must fit the buffer: 2042 bytes
// to send after 02, the code, the target and the count.
constexpr size_t kMostTransferParameters = kCommandBufferSize - 2;

// A parameter read the way the C library reads an int.
std::optional<int32_t> Number(const ReadParameters& parameters, size_t index) {
  return ParseDecimal32(parameters[index]);
}

// Exactly "0x" or "0X" and two hexadecimal digits.
std::optional<uint8_t> HexByte(const std::string& text) {
  // "0x1F" and "0X1f" pass, while "0x1", "1F" and "0x1FF" are refused by their length or their
  // prefix.
  if (text.size() != 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  const int high = HexDigitValue(text[2]);
  const int low = HexDigitValue(text[3]);
  if (high < 0 || low < 0) return std::nullopt;
  // For example, "0xA5" gives 10 * 16 + 5 = 165.
  return static_cast<uint8_t>(high * 16 + low);
}

// The caller must leave room for both bytes, at `at` and at `at + 1`.
void EndLine(CommandBuffer& command, size_t at) {
  command[at] = 0x0D;
  command[at + 1] = 0x0A;
}

// Answers false, so an encoder can refuse a call and return in one statement.
bool Refuse(std::string& message, const char* text) {
  message = text;
  return false;
}

// numberOfBytes (position 3) and the bytes to send (position 4 on, each to
// the byte of its own position), then the line end. The caller has checked
// the count.
bool EncodeTransfer(const ReadParameters& parameters, CommandBuffer& command,
                    std::string& message) {
  const std::optional<int32_t> count = Number(parameters, 3);
  if (!count) return Refuse(message, kNumbersOfBytes);
  // The unsigned cast turns a negative count into a huge value, so -1 is refused along with 256.
  if (static_cast<uint32_t>(*count) > 255)
    return Refuse(message, "numberOfBytes has to be number between 0 and 255");
  command[3] = static_cast<uint8_t>(*count);
  // Each data parameter at position i lands in byte i: with five parameters, the count goes to
  // byte 3 and one data byte to byte 4.
  for (size_t i = 4; i < parameters.size(); ++i) {
    const std::optional<uint8_t> byte = HexByte(parameters[i]);
    if (!byte) return Refuse(message, "data to be send has to be hex codes");
    command[i] = *byte;
  }
  // The line end follows the last data byte, in bytes size and size + 1 (5 and 6 in the
  // five-parameter case).
  EndLine(command, parameters.size());
  return true;
}

// At least connectionID, valueID, the target and the count. The upper bound keeps the CR LF at
// size and size + 1 inside the buffer.
bool IsTransferCount(size_t count) { return count >= 4 && count <= kMostTransferParameters; }

}  // namespace

bool EncodeReadInputState(const ReadParameters& parameters, CommandBuffer& command,
                          std::string& message) {
  // Exactly connectionID, valueID and pinNumber.
  if (parameters.size() != 3) return Refuse(message, kInvalidParameterCount);
  command[1] = kReadInputState;
  const std::optional<int32_t> pin = Number(parameters, 2);
  if (!pin) return Refuse(message, "pinNumber has to be number");
  // Pins 2 to 13 by the low byte: 258 is pin 2.
  const auto pinByte = static_cast<uint8_t>(*pin);
  // The subtraction wraps, so pins 2 to 13 give 0 to 11. Pin 1 gives 255 and pin 14 gives 12, and
  // both are refused.
  if (static_cast<uint8_t>(pinByte - 2) > 11)
    return Refuse(message, "pinNumber has to be number between 2 and 13");
  command[2] = pinByte;
  EndLine(command, 3);
  return true;
}

bool EncodeReadAnalog(const ReadParameters& parameters, CommandBuffer& command,
                      std::string& message) {
  if (parameters.size() != 3) return Refuse(message, kInvalidParameterCount);
  command[1] = kReadAnalog;
  // Lower-cased first, so "A3" and "a3" both give pin 17.
  const int8_t pin = ParseAnalogPinName(AsciiLower(parameters[2]));
  if (pin == 0) {
    return Refuse(message, "analogPin has to be \"A0\", \"A1\", \"A2\", \"A3\", \"A4\" or \"A5\"");
  }
  command[2] = static_cast<uint8_t>(pin);
  EndLine(command, 3);
  return true;
}

bool EncodeReadEeprom(const ReadParameters& parameters, CommandBuffer& command,
                      std::string& message) {
  // Exactly connectionID, valueID, typeOfData, address and size.
  if (parameters.size() != 5) return Refuse(message, kInvalidParameterCount);
  int32_t type = kTypeOfDataNumber;
  if (!ParseTypeOfData(parameters[2], type))
    return Refuse(message, "typeOfData has to be \"text\" or \"number\"");
  command[1] = kReadEeprom;
  const std::optional<int32_t> address = Number(parameters, 3);
  // The size is parsed only when the address parsed, and a failure of either gives the same
  // message.
  const std::optional<int32_t> size = address ? Number(parameters, 4) : std::nullopt;
  if (!address || !size) return Refuse(message, "address and size has to be number");
  // Both numbers go out as their low 16 bits, and are checked that way.
  const auto address16 = static_cast<uint16_t>(*address);
  const auto size16 = static_cast<uint16_t>(*size);
  // Text reads take any size; only number reads are limited to the widths 1, 2, 4 and 8.
  if (type == kTypeOfDataNumber && size16 != 1 && size16 != 2 && size16 != 4 && size16 != 8)
    return Refuse(message, "size of data for type number can be only 1, 2, 4, or 8");
  // An address of -1 becomes 65535 and is refused, while 65541 becomes 5 and is accepted.
  if (address16 > kLastEepromAddress)
    return Refuse(message, "address has to be number between 0 and 700");
  // Both are sent high byte first, so address 700 goes out as 02 BC.
  command[2] = static_cast<uint8_t>(address16 >> 8);
  command[3] = static_cast<uint8_t>(address16);
  command[4] = static_cast<uint8_t>(size16 >> 8);
  command[5] = static_cast<uint8_t>(size16);
  EndLine(command, 6);
  return true;
}

bool EncodeReadIic(const ReadParameters& parameters, CommandBuffer& command, std::string& message) {
  if (!IsTransferCount(parameters.size())) return Refuse(message, kInvalidParameterCount);
  command[1] = kReadIic;
  const std::optional<uint8_t> device = HexByte(parameters[2]);
  if (!device) return Refuse(message, "address of device has to be hex char");
  command[2] = *device;
  return EncodeTransfer(parameters, command, message);
}

bool EncodeReadSpi(const ReadParameters& parameters, CommandBuffer& command, std::string& message) {
  if (!IsTransferCount(parameters.size())) return Refuse(message, kInvalidParameterCount);
  command[1] = kReadSpi;
  const std::optional<int32_t> cs = Number(parameters, 2);
  if (!cs) return Refuse(message, "CS has to be number");
  const auto csByte = static_cast<uint8_t>(*cs);
  // The same wrapping check as for pins: CS 2 to 10 gives 0 to 8, and anything else is refused.
  if (static_cast<uint8_t>(csByte - 2) > 8)
    return Refuse(message, "CS has to be number between 2 and 10");
  command[2] = csByte;
  return EncodeTransfer(parameters, command, message);
}

uint32_t ReadCommandLength(const CommandBuffer& command) {
  // The scan starts at the pair of bytes 0 and 1. A read-input-state command with CR at byte 3 and
  // LF at byte 4 answers 5.
  for (size_t i = 1; i < command.size(); ++i) {
    if (command[i - 1] == 0x0D && command[i] == 0x0A) return static_cast<uint32_t>(i + 1);
  }
  return 0;
}

bool ParseTypeOfData(std::string text, int32_t& type) {
  // Set first, so any text other than "text" leaves the type as number, even when the call answers
  // false.
  type = kTypeOfDataNumber;
  text = AsciiLower(std::move(text));
  if (text == "text") {
    type = kTypeOfDataText;
    return true;
  }
  return text == "number";
}

int8_t ParseAnalogPinName(std::string text) {
  // Expects lower case: "A0" gives 0 here, so callers lower the text first.
  if (text.size() != 2 || text[0] != 'a' || text[1] < '0' || text[1] > '5') return 0;
  // Pins follow on from 14: "a0" is 14 and "a3" is 17.
  return static_cast<int8_t>(14 + (text[1] - '0'));
}

}  // namespace pinwright
