#include "board/protocol/gathered_reply.h"

#include <algorithm>
#include <iterator>

namespace pinwright {
namespace {

constexpr uint32_t kLineEndSize = 2;
constexpr uint32_t kEcho = 2;

// Every reply begins with an opcode or with the board's error mark.
bool CanBeginReply(uint8_t byte) {
  return (byte >= kOpcodeRead && byte <= kOpcodeReboot) || byte == kErrorReply;
}

}  // namespace

void GatheredReply::SetAsideOtherReplies(const uint8_t* command) {
  constexpr uint8_t kLineEnd[] = {0x0D, 0x0A};
  while (count_ > 0 && !Answers(command) && !IsErrorReply()) {
    const auto last = bytes_.begin() + count_;
    auto next = bytes_.begin() + 1;
    if (CanBeginReply(bytes_[0])) {
      // An opcode alone may still become this command's answer.
      if (count_ < kEcho) return;
      const auto lineEnd =
          std::search(bytes_.begin(), last, std::begin(kLineEnd), std::end(kLineEnd));
      if (lineEnd == last) return;
      next = lineEnd + kLineEndSize;
    }
    count_ = static_cast<uint32_t>(std::copy(next, last, bytes_.begin()) - bytes_.begin());
  }
}

uint32_t GatheredReply::Body(const uint8_t* command, uint32_t length) const {
  const uint32_t full = ExpectedReplyLength(command, length, reply());
  if (full == 0) return 0;
  // A layout longer than the buffer ends with the buffer.
  return std::min(full - kLineEndSize, kReplyBufferSize);
}

bool GatheredReply::EndsInLineEndAt(uint32_t body) const {
  return body >= kEcho + kLineEndSize && count_ == body && bytes_[body - 2] == 0x0D &&
         bytes_[body - 1] == 0x0A;
}

bool GatheredReply::Complete(const uint8_t* command, uint32_t length, LineEnd lineEnd) const {
  const uint32_t body = Body(command, length);
  if (lineEnd == LineEnd::kRequired) {
    if (!Whole()) return false;
    return room() == 0 || IsErrorReply() || body == 0 || count_ >= body + kLineEndSize;
  }
  if (room() == 0) return true;
  if (IsErrorReply()) return count_ >= kEcho;
  if (!Answers(command)) return false;
  if (body == 0) return Whole();
  return count_ >= body && !EndsInLineEndAt(body);
}

bool GatheredReply::AwaitsQuiet(const uint8_t* command, uint32_t length) const {
  if (!Answers(command) || Complete(command, length, LineEnd::kOptional)) return false;
  const uint32_t body = Body(command, length);
  return body == 0 || EndsInLineEndAt(body);
}

bool GatheredReply::Short(const uint8_t* command, uint32_t length, LineEnd lineEnd) const {
  const uint32_t body = Body(command, length);
  if (body == 0 || room() == 0) return false;
  if (lineEnd == LineEnd::kRequired) return count_ < body + kLineEndSize;
  if (count_ < body || EndsInLineEndAt(body)) return true;
  // One data byte missing: the reply's own CR LF straddles the layout's end.
  return count_ > body && bytes_[body - 1] == 0x0D && bytes_[body] == 0x0A;
}

}  // namespace pinwright
