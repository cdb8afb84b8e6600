#include "board/protocol/frame.h"

#include <algorithm>

#include "board/device_manager.h"
#include "board/protocol/reply_decoders.h"

namespace pinwright {

uint32_t ReceivedBytes(const Reply& reply) { return std::min(reply.received, kReplyBufferSize); }

uint8_t ReplyByte(const Reply& reply, int32_t index) {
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

int32_t EndCommand(DeviceManager& manager, uint8_t* buffer, size_t at) {
  buffer[at] = 0x0D;
  buffer[at + 1] = 0x0A;
  buffer[at + 2] = 0x00;
  manager.lastCommandLength = static_cast<int32_t>(at + 2);
  return 0;
}

int32_t EncodeReboot(DeviceManager& manager, uint8_t* buffer) {
  buffer[0] = kOpcodeReboot;
  EndCommand(manager, buffer, 1);
  return 3;
}

}  // namespace pinwright
