// The decoders of the read, write and query families. Transact calls the one
// of the reply's opcode once the reply has repeated the command's first two
// bytes. `commandLength` is the number of command bytes before the line end
// (the length sent less 2).
#pragma once

#include <cstdint>
#include <string>

#include "board/protocol/frame.h"

namespace pinwright {

int32_t DecodeReadReply(DeviceManager& manager, const uint8_t* command, int32_t commandLength,
                        const Reply& reply, std::string& result, int32_t mode);
int32_t DecodeWriteReply(DeviceManager& manager, const uint8_t* command, int32_t commandLength,
                         const Reply& reply, std::string& result);
int32_t DecodeQueryReply(DeviceManager& manager, const uint8_t* command, int32_t commandLength,
                         const Reply& reply, std::string& result, int32_t mode);

}  // namespace pinwright
