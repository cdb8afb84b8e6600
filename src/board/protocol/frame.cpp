#include "board/protocol/frame.h"

#include <algorithm>

#include "board/device_manager.h"

namespace pinwright {

uint8_t ReplyByte(const Reply& reply, int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= std::min(reply.received, kReplyBufferSize)) {
    return 0x00;
  }
  return reply.buffer[static_cast<size_t>(index)];
}

int32_t EncodeReboot(DeviceManager& manager, uint8_t* buffer) {
  buffer[0] = kOpcodeReboot;
  buffer[1] = 0x0D;
  buffer[2] = 0x0A;
  buffer[3] = 0x00;
  manager.lastCommandLength = 3;
  return 3;
}

}  // namespace pinwright
