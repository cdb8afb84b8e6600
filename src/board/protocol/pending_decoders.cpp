// The write and query families are not decoded yet: their replies
// answer "Not Implemented" until each family's decoder replaces its stub here.
#include "board/protocol/reply_decoders.h"
#include "shell/error_codes.h"

namespace pinwright {

int32_t DecodeWriteReply(DeviceManager&, const uint8_t*, int32_t, const Reply&, std::string&) {
  return kNotImplemented;
}

int32_t DecodeQueryReply(DeviceManager&, const uint8_t*, int32_t, const Reply&, std::string&,
                         int32_t) {
  return kNotImplemented;
}

}  // namespace pinwright
