// The decoders of the read, write and query families, and the reply lengths
// their layouts fix. Transact calls the decoder of the reply's opcode once the
// reply has repeated the command's first two bytes. `commandLength` is the
// number of command bytes before the line end (the length sent less 2).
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

// The length each family's layout fixes for the reply to `command`, as
// ExpectedReplyLength answers it; `gathered` is the reply so far.
uint32_t ReadReplyLength(const uint8_t* command, const Reply& gathered);
uint32_t WriteReplyLength(const uint8_t* command);
uint32_t QueryReplyLength(const uint8_t* command, const Reply& gathered);
// A set reply repeats its command, whose length its code fixes but for the
// texts (0: no fixed length). From the reply's own bytes, for a late reply
// to a command that is not at hand.
uint32_t SetReplyLength(const Reply& gathered);

}  // namespace pinwright
