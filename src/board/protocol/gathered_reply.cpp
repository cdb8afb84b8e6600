#include "board/protocol/gathered_reply.h"

#include <algorithm>

namespace pinwright {
namespace {

constexpr uint32_t kLineEndSize = 2;
constexpr uint32_t kEcho = 2;

bool IsOpcode(uint8_t byte) { return byte >= kOpcodeRead && byte <= kOpcodeReboot; }

}  // namespace

void GatheredReply::Restart() {
  count_ = 0;
  extent_ = 0;
  atReplyStart_ = true;
  lastSkipped_ = 0;
}

void GatheredReply::Drop(uint32_t count, bool atReplyStart) {
  const auto last = bytes_.begin() + count_;
  count_ = static_cast<uint32_t>(std::copy(bytes_.begin() + count, last, bytes_.begin()) -
                                 bytes_.begin());
  atReplyStart_ = atReplyStart;
}

uint32_t GatheredReply::EndOfLineFrom(uint32_t from) const {
  for (uint32_t at = from; at + 1 < count_; ++at) {
    if (LineEndAt(at)) return at + kLineEndSize;
  }
  return 0;
}

uint32_t GatheredReply::ForeignReplySize() const {
  const uint32_t full = OwnReplyLength(Reply{bytes_, count_});
  // No layout fixes its length: it goes through its line end.
  if (full == 0) return EndOfLineFrom(kEcho);
  const uint32_t body = full - kLineEndSize;
  if (count_ < body) return 0;
  return LineEndAt(body) ? body + kLineEndSize : body;
}

void GatheredReply::SetAsideOtherReplies(const uint8_t* command) {
  while (count_ > 0) {
    if (Answers(command) || (IsErrorReply() && atReplyStart_)) return;
    if (IsOpcode(bytes_[0])) {
      // Its code decides what it is, and may still be on its way.
      if (count_ < kEcho) return;
      if (BeginsReply(bytes_[0], bytes_[1])) {
        const uint32_t size = ForeignReplySize();
        if (size == 0) return;
        lastSkipped_ = 0;
        Drop(size, true);
        continue;
      }
    }
    // Noise, up to the next byte that may begin a reply.
    uint32_t skip = 0;
    bool atReplyStart = false;
    do {
      const uint8_t byte = bytes_[skip++];
      atReplyStart = lastSkipped_ == 0x0D && byte == 0x0A;
      lastSkipped_ = byte;
    } while (skip < count_ && !IsOpcode(bytes_[skip]) &&
             !(atReplyStart && bytes_[skip] == kErrorReply));
    Drop(skip, atReplyStart);
  }
}

ReplyState GatheredReply::WholeAt(uint32_t extent) {
  // The echo is part of every reply, also where the layout's line end
  // would stand inside it (the reboot's 06 0D).
  extent_ = std::max(extent, kEcho);
  return ReplyState::kWhole;
}

ReplyState GatheredReply::Judge(const uint8_t* command, uint32_t length, LineEnd lineEnd,
                                Ending ending) {
  extent_ = 0;
  const bool more = ending == Ending::kOpen && room() > 0;
  if (!Answers(command)) {
    if (!IsErrorReply()) return ReplyState::kGathering;
    // 'E' and one byte; on a serial line CR LF after them.
    if (LineEndAt(kEcho)) return WholeAt(kEcho + kLineEndSize);
    if (lineEnd == LineEnd::kOptional && count_ >= kEcho) return WholeAt(kEcho);
    return more ? ReplyState::kGathering : ReplyState::kShort;
  }
  const uint32_t full = ExpectedReplyLength(command, length, Reply{bytes_, count_});
  const uint32_t body = full == 0 ? 0 : full - kLineEndSize;
  if (lineEnd == LineEnd::kRequired) {
    // A write's acknowledgement may carry more than its layout reads.
    return JudgeSerial(body, command[0] == kOpcodeWrite, more);
  }
  return JudgeTcp(body, ending, more);
}

ReplyState GatheredReply::JudgeSerial(uint32_t body, bool atLeast, bool more) {
  if (body == 0) {
    if (Whole()) return WholeAt(count_);
  } else if (atLeast) {
    if (const uint32_t end = EndOfLineFrom(body); end != 0) return WholeAt(end);
  } else if (LineEndAt(body)) {
    return WholeAt(body + kLineEndSize);
  }
  return more ? ReplyState::kGathering : ReplyState::kShort;
}

ReplyState GatheredReply::JudgeTcp(uint32_t body, Ending ending, bool more) {
  if (body == 0) {
    // Its end is a CR LF that ends a piece, or the quiet after it; a reply
    // still running when the waits end is no reply.
    if (Whole() || ending == Ending::kQuiet) return WholeAt(count_);
    return more ? ReplyState::kAwaitsQuiet : ReplyState::kShort;
  }
  if (count_ < body) return more ? ReplyState::kGathering : ReplyState::kShort;
  if (count_ == body) {
    // Data may end in 0D 0A, or in a CR whose LF is on its way: only the
    // quiet after them tells a whole reply from a short one's line end.
    const bool endsLikeLine = bytes_[body - 1] == 0x0D ||
                              (body >= 2 && bytes_[body - 2] == 0x0D && bytes_[body - 1] == 0x0A);
    return endsLikeLine && more ? ReplyState::kAwaitsQuiet : WholeAt(body);
  }
  // One data byte missing: the reply's own CR LF straddles the layout's end.
  if (bytes_[body - 1] == 0x0D && bytes_[body] == 0x0A) return ReplyState::kShort;
  return WholeAt(LineEndAt(body) ? body + kLineEndSize : body);
}

}  // namespace pinwright
