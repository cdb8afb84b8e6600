// The read-request encoders of Arduino_Read: each checks the parameters of
// its value id and builds the read command in a command buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/protocol/frame.h"

namespace pinwright {

// The parameters of one call by position, connectionID first, as plug-in
// strings; one the host failed to hand over is empty, and is refused like any
// other text that is not what its position needs. The encoders never look at
// positions 0 and 1.
using ReadParameters = std::vector<std::string>;

// The one buffer every Arduino_Read builds its command in. Each command
// overwrites it from byte 0 through its line end; what lies beyond is left
// from earlier commands and never sent.
extern CommandBuffer ReadCommandBuffer;

// Each encoder writes the command from byte 1 (the read code) through its
// CR LF and answers true, or answers false with the message that goes with
// -50 (empty for the error table's own text); a refused command is never sent.
bool EncodeReadInputState(const ReadParameters& parameters, CommandBuffer& command,
                          std::string& message);
bool EncodeReadAnalog(const ReadParameters& parameters, CommandBuffer& command,
                      std::string& message);
bool EncodeReadEeprom(const ReadParameters& parameters, CommandBuffer& command,
                      std::string& message);
bool EncodeReadIic(const ReadParameters& parameters, CommandBuffer& command, std::string& message);
bool EncodeReadSpi(const ReadParameters& parameters, CommandBuffer& command, std::string& message);

// The bytes to send: through the LF of the first CR LF from byte 0, wherever
// it stands (argument bytes 0D 0A included); 0 when there is none.
uint32_t ReadCommandLength(const CommandBuffer& command);

// "text" (1) or "number" (2) in any ASCII letter case; `type` is 2 for
// anything else, which answers false.
bool ParseTypeOfData(std::string text, int32_t& type);
// "a0" .. "a5" (already lower-cased) as pins 14 .. 19; 0 for anything else.
int8_t ParseAnalogPinName(std::string text);

}  // namespace pinwright
