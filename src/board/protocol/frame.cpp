#include "board/protocol/frame.h"

#include "board/device_manager.h"

namespace pinwright {

int32_t EncodeReboot(DeviceManager& manager, uint8_t* buffer) {
  buffer[0] = kOpcodeReboot;
  buffer[1] = 0x0D;
  buffer[2] = 0x0A;
  buffer[3] = 0x00;
  manager.lastCommandLength = 3;
  return 3;
}

}  // namespace pinwright
