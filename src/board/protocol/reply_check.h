#pragma once

#include <cstdint>
#include <string>

#include "board/protocol/frame.h"

namespace pinwright {

// The last step of every exchange: does the reply answer the command (its
// first two bytes repeated), and what does it say. Set and reboot replies
// must repeat every command byte before the line end; the other families go
// to their decoders. `length` is the number of command bytes sent.
int32_t CheckReply(DeviceManager& manager, const uint8_t* command, uint32_t length,
                   const Reply& reply, std::string& result, int32_t mode);

// An answer that ended shorter than its layout: -22, with the text its
// family gives a reply it cannot read. Nothing is decoded from it.
int32_t RefuseShortReply(const uint8_t* command, std::string& result);

}  // namespace pinwright
