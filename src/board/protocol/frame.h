// The command frame every command shares: opcode, sub-code, arguments, CR LF.
// A reply repeats the command's first two bytes, or starts with 'E'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pinwright {

class DeviceManager;

enum CommandOpcode : uint8_t {
  kOpcodeRead = 0x02,
  kOpcodeWrite = 0x03,
  kOpcodeQuery = 0x04,
  kOpcodeSet = 0x05,
  kOpcodeReboot = 0x06,
};

inline constexpr uint8_t kErrorReply = 'E';
// Set lantype: the board restarts its network before it answers.
inline constexpr uint8_t kSetLanType = 0x03;

// The buffer a handler builds its command in; the command, its line end and
// the 00 after it stay inside.
inline constexpr uint32_t kCommandBufferSize = 2048;
using CommandBuffer = std::array<uint8_t, kCommandBufferSize>;

// The firmware-version query without its trailing 00: greets a serial board
// when it is connected and when the scan for boards opens its port.
inline constexpr std::array<uint8_t, 4> kHandshake = {0x04, 0x01, 0x0D, 0x0A};

inline constexpr uint32_t kReplyBufferSize = 2048;
using ReplyBuffer = std::array<uint8_t, kReplyBufferSize>;

// The reply of one exchange: its first `received` bytes, from the buffer's
// start. Fixed positions are read through ReplyByte, which answers 00 past
// them; a run of data (a text, EEPROM bytes) must end within them.
struct Reply {
  const ReplyBuffer& buffer;
  uint32_t received;
};

// The reply's bytes, never more than the buffer holds.
uint32_t ReceivedBytes(const Reply& reply);

// The least number of bytes, CR LF included, that a full reply to `command`
// (`length` bytes sent) has, or 0 where its layout fixes none. Data bytes may
// hold 0D 0A, so a reply cut just after them looks ended; its length tells.
// `gathered` is the reply so far: an EEPROM reply gives its length in its
// header.
uint32_t ExpectedReplyLength(const uint8_t* command, uint32_t length, const Reply& gathered);

// Whether a reply may begin with these two bytes: a family's opcode and one
// of that family's codes (the reboot's: 0D).
bool BeginsReply(uint8_t opcode, uint8_t code);

// Where the text of a reply that carries one (a wifi name, the echo of a set
// wifi SSID or password) begins, or 0 for a reply of another kind.
uint32_t TextReplyStart(uint8_t opcode, uint8_t code);

// The length, CR LF included, that a reply's own layout fixes, read from its
// first bytes: how much of a late reply to another command to set aside. 0
// where no layout fixes one; such a reply ends at its line end.
uint32_t OwnReplyLength(const Reply& gathered);

// Byte `index` of the reply: 00 past the bytes received, so the same reply
// always answers the same, whatever an earlier read left in the buffer.
uint8_t ReplyByte(const Reply& reply, int32_t index);

// What a decoder answers, with -22, for a reply it cannot turn into text.
inline constexpr char kCouldNotParse[] = "Could not parse response from Arduino";

// Ends a command whose last argument byte lies before `at`: 0D 0A and a 00
// from `at` on, and the bytes through the LF stored as the manager's
// lastCommandLength. Answers 0.
int32_t EndCommand(DeviceManager& manager, uint8_t* buffer, size_t at);

// Writes 06 0D 0A 00, stores 3 in the manager's lastCommandLength, returns 3.
int32_t EncodeReboot(DeviceManager& manager, uint8_t* buffer);

}  // namespace pinwright
