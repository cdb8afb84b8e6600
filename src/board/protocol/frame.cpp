/*
 * Shared frame helpers: reads of a reply's bytes bounded by what was received, the length and text
 * start of each family's reply, and the CR LF 00 ending of encoded commands. The length functions
 * dispatch on the opcode to each family's own measure.
 */
#include "board/protocol/frame.h"

#include <algorithm>

#include "board/device_manager.h"
#include "board/protocol/query.h"
#include "board/protocol/read.h"
#include "board/protocol/reply_decoders.h"
#include "board/protocol/set.h"
#include "board/protocol/write.h"

namespace pinwright {

uint32_t ReceivedBytes(const Reply& reply) { return std::min(reply.received, kReplyBufferSize); }

uint8_t ReplyByte(const Reply& reply, int32_t index) {
  // Past the clamped count the answer is 00, whatever the buffer still holds from an earlier read.
  if (index < 0 || static_cast<uint32_t>(index) >= ReceivedBytes(reply)) {
    return 0x00;
  }
  return reply.buffer[static_cast<size_t>(index)];
}

uint32_t ExpectedReplyLength(const uint8_t* command, uint32_t length, const Reply& gathered) {
  switch (command[0]) {
    case kOpcodeRead:
      return ReadReplyLength(command, gathered);
    case kOpcodeWrite:
      return WriteReplyLength(command);
    case kOpcodeQuery:
      return QueryReplyLength(command, gathered);
    case kOpcodeSet:
    case kOpcodeReboot:
      // The whole command repeated.
      return length;
    default:
      return 0;
  }
}

bool BeginsReply(uint8_t opcode, uint8_t code) {
  switch (opcode) {
    case kOpcodeRead:
      return code >= kReadInputState && code <= kReadSpi;
    case kOpcodeWrite:
      return code >= kWriteOutputState && code <= kWriteTone;
    case kOpcodeQuery:
      return code >= kQueryFirmwareVersion && code <= kQueryWifi;
    case kOpcodeSet:
      return code >= 1 && code <= kLastSetCode;
    case kOpcodeReboot:
      return code == 0x0D;
    default:
      return false;
  }
}

uint32_t TextReplyStart(uint8_t opcode, uint8_t code) {
  // A query's text follows its two echo bytes; a set's follows the 00 at index 2.
  if (opcode == kOpcodeQuery && (code == kQueryWifiSsid || code == kQueryWifi)) return 2;
  // After the 00 that opens the text.
  if (opcode == kOpcodeSet && (code == kSetWifiSsid || code == kSetWifiPassword)) return 3;
  return 0;
}

uint32_t OwnReplyLength(const Reply& gathered) {
  // Only the two leading bytes go on, with length 0, so set and reboot, whose reply length is the
  // sent length, are measured here instead.
  const uint8_t head[] = {ReplyByte(gathered, 0), ReplyByte(gathered, 1)};
  switch (head[0]) {
    case kOpcodeSet:
      return SetReplyLength(gathered);
    case kOpcodeReboot:
      // The reboot command repeated: 06 0D 0A.
      return 3;
    default:
      // The other families' layouts follow from the two bytes alone.
      return ExpectedReplyLength(head, 0, gathered);
  }
}

int32_t EndCommand(DeviceManager& manager, uint8_t* buffer, size_t at) {
  buffer[at] = 0x0D;
  buffer[at + 1] = 0x0A;
  buffer[at + 2] = 0x00;
  // The trailing 00 is written but not counted: at 1 puts 0D 0A at 1 and 2 and 00 at 3, giving a
  // length of 3.
  manager.lastCommandLength = static_cast<int32_t>(at + 2);
  return 0;
}

int32_t EncodeReboot(DeviceManager& manager, uint8_t* buffer) {
  buffer[0] = kOpcodeReboot;
  EndCommand(manager, buffer, 1);
  return 3;
}

}  // namespace pinwright
