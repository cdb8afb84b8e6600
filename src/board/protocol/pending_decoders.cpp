// The write family is not decoded yet: its replies answer "Not Implemented"
// until its decoder replaces the stub here.
#include "board/protocol/reply_decoders.h"
#include "shell/error_codes.h"

namespace pinwright {

int32_t DecodeWriteReply(DeviceManager&, const uint8_t*, int32_t, const Reply&, std::string&) {
  return kNotImplemented;
}

}  // namespace pinwright
