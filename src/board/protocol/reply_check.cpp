#include "board/protocol/reply_check.h"

#include "board/device_manager.h"
#include "board/protocol/reply_decoders.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

// The board's misspelling is what callers have always been shown.
constexpr char kNoEcho[] = "Invalid response from Adruino";

}  // namespace

int32_t RefuseShortReply(const uint8_t* command, std::string& result) {
  switch (command[0]) {
    case kOpcodeRead:
    case kOpcodeQuery:
      result = kCouldNotParse;
      break;
    case kOpcodeSet:
    case kOpcodeReboot:
      result = kNoEcho;
      break;
    default:
      // A write answers no text of its own.
      break;
  }
  return kInvalidResponse;
}

int32_t CheckReply(DeviceManager& manager, const uint8_t* command, uint32_t length,
                   const Reply& reply, std::string& result, int32_t mode) {
  const ReplyBuffer& bytes = reply.buffer;
  // Bytes past the reply are 00 here: what an earlier reply left in the
  // buffer never passes as this one's echo.
  if (ReplyByte(reply, 0) != command[0] || ReplyByte(reply, 1) != command[1]) {
    return kInvalidResponse;
  }

  const int64_t beforeLineEnd = static_cast<int64_t>(length) - 2;
  const int32_t decoderLength = static_cast<int32_t>(beforeLineEnd);
  switch (command[0]) {
    case kOpcodeRead:
      return DecodeReadReply(manager, command, decoderLength, reply, result, mode);
    case kOpcodeWrite:
      return DecodeWriteReply(manager, command, decoderLength, reply, result);
    case kOpcodeQuery:
      return DecodeQueryReply(manager, command, decoderLength, reply, result, mode);
    case kOpcodeSet:
    case kOpcodeReboot:
      // Only bytes this reply delivered count as an echo: what is left in the
      // buffer from an earlier read is no answer to this command.
      for (int64_t i = 0; i < beforeLineEnd; ++i) {
        if (i >= static_cast<int64_t>(reply.received) ||
            bytes[static_cast<size_t>(i)] != command[i]) {
          result = kNoEcho;
          return kInvalidResponse;
        }
      }
      result = "0";
      return kNoError;
    default:
      return kNotImplemented;
  }
}

}  // namespace pinwright
