#include "board/protocol/gathered_reply.h"

#include <algorithm>
#include <optional>

#include "board/protocol/behind_stops.h"

namespace pinwright {
namespace {

// What OtherReplySize answers for bytes that begin no reply.
constexpr uint32_t kNoReply = ~uint32_t{0};

}  // namespace

GatheredReply::GatheredReply(const uint8_t* command, uint32_t length, LineEnd lineEnd)
    : sent_{command, length, lineEnd} {}

void GatheredReply::Added(uint32_t count) {
  count = std::min(count, room());
  if (count == 0) return;
  log_.Append(bytes_.data() + count_, count);
  count_ += count;
}

void GatheredReply::Restart() {
  count_ = 0;
  extent_ = 0;
  atReplyStart_ = true;
  lastSkipped_ = 0;
  log_.Clear();
  ownOversized_ = kNowhere;
}

uint32_t GatheredReply::EndOfLineFrom(uint32_t from) const {
  return EndOfLine(bytes_.data(), count_, from);
}

void GatheredReply::Drop(uint32_t count, bool atReplyStart) {
  count = std::min(count, count_);
  const auto last = bytes_.begin() + count_;
  count_ = static_cast<uint32_t>(std::copy(bytes_.begin() + count, last, bytes_.begin()) -
                                 bytes_.begin());
  atReplyStart_ = atReplyStart;
}

void GatheredReply::DropReply(uint32_t count) {
  // What follows a reply begins a line of its own.
  lastSkipped_ = 0;
  Drop(count, true);
}

void GatheredReply::FrontFrom(uint32_t at) {
  count_ = log_.received() - at;
  std::copy(log_.From(at), log_.From(at) + count_, bytes_.begin());
  atReplyStart_ = true;
  lastSkipped_ = 0;
}

ReplyState GatheredReply::WholeAt(uint32_t extent) {
  extent_ = extent;
  return ReplyState::kWhole;
}

GatheredReply::Front GatheredReply::ErrorReplyAtFront(bool more) const {
  switch (ErrorReplyAt(bytes_.data(), count_, more, sent_.lineEnd)) {
    case ErrorReplyForm::kWhole:
      return Front::kError;
    case ErrorReplyForm::kOpen:
      return Front::kOpen;
    case ErrorReplyForm::kNone:
      break;
  }
  return Front::kEmpty;
}

uint32_t GatheredReply::OtherReplySize(bool more) const {
  const uint8_t* const b = bytes_.data();
  if (IsEepromRead(b) && count_ < kEepromHeader) return 0;
  if (ClaimsMoreThanAnyReply(b, count_)) return kNoReply;
  if (TextReplyStart(b[0], b[1]) != 0) return TextReplySize(b, count_);
  const uint32_t full = LayoutLength(b, count_);
  // No layout fixes its length: it goes through its line end.
  if (full == 0) return EndOfLineFrom(kEcho);
  const uint32_t body = full - kLineEndSize;
  if (count_ < body) return 0;
  if (const uint32_t answer = CutShortAt(body); answer != 0) return answer;
  if (LineEndAt(body)) return full;
  if (sent_.lineEnd == LineEnd::kRequired) {
    // A serial reply ends with CR LF right after its layout's bytes: one
    // whose layout holds a CR LF and that is not followed by one was cut
    // short there, and what follows may be the answer. A CR right after
    // them may still get its LF.
    const uint32_t inner = EndOfLineFrom(kEcho);
    const bool lineEndComing = more || (count_ == body + 1 && b[body] == 0x0D);
    if (inner != 0 && inner <= body + 1) return count_ < full && lineEndComing ? 0 : inner;
  }
  return body;
}

void GatheredReply::SkipNoise() {
  // Up to the next byte that may begin a reply.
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

GatheredReply::Front GatheredReply::SetAside(bool more) {
  while (count_ > 0) {
    if (Answers()) {
      // A count that no reply can hold is no answer, unless it is the count
      // this command asked for.
      if (!ClaimsMoreThanAnyReply(bytes_.data(), count_) ||
          EepromCount(bytes_.data()) == EepromCount(sent_.bytes)) {
        return Front::kAnswer;
      }
      // With this read's own address it is the answer after all, should
      // none come behind it. The latest is kept: an older one may have
      // left the log.
      if (IsOwnOversizedHeader(sent_, bytes_.data(), count_)) ownOversized_ = FrontStart();
    } else if (atReplyStart_ && bytes_[0] == kErrorReply) {
      const Front error = ErrorReplyAtFront(more);
      if (error != Front::kEmpty) return error;
    } else if (IsOpcode(bytes_[0])) {
      // Its code decides what it is, and may still be on its way.
      if (count_ < kEcho) return Front::kOpen;
      if (BeginsReply(bytes_[0], bytes_[1])) {
        const uint32_t size = OtherReplySize(more);
        if (size == 0) return Front::kOpen;
        if (size != kNoReply) {
          DropReply(size);
          continue;
        }
      }
    }
    SkipNoise();
  }
  return Front::kEmpty;
}

GatheredReply::Measure GatheredReply::MeasureAnswer(const ReplyBuffer& bytes, uint32_t count,
                                                    Ending ending) const {
  const bool more =
      (ending == Ending::kOpen || ending == Ending::kPaused) && count < kReplyBufferSize;
  const auto whole = [](uint32_t end, uint32_t body) {
    // The echo is part of every reply, also where the layout's line end
    // would stand inside it (the reboot's 06 0D).
    return Measure{ReplyState::kWhole, std::max(end, kEcho), body};
  };
  const uint8_t* const b = bytes.data();
  if (IsEepromRead(sent_.bytes) && count >= kEepromHeader) {
    const uint32_t longest =
        kMostEepromData - (sent_.lineEnd == LineEnd::kRequired ? kLineEndSize : 0);
    if (EepromCount(b) > longest) return {ReplyState::kTooLong, 0, 0};
  }
  const uint32_t full = ExpectedReplyLength(sent_.bytes, sent_.length, Reply{bytes, count});
  const uint32_t body = full == 0 ? 0 : full - kLineEndSize;
  const bool endsInLineEnd = count >= 3 && LineEndIn(b, count, count - 2);
  const Measure open{more ? ReplyState::kGathering : ReplyState::kShort, 0, body};
  if (sent_.lineEnd == LineEnd::kRequired) {
    // It ends at the first CR LF at or after its layout's bytes; what a
    // board adds before that is never read.
    if (body == 0) return endsInLineEnd ? whole(count, 0) : open;
    const uint32_t end = count >= body ? EndOfLine(b, count, body) : 0;
    return end != 0 ? whole(end, body) : open;
  }
  if (body == 0) {
    // Its end is a CR LF that ends a piece, or the quiet after it.
    if (endsInLineEnd || ending == Ending::kQuiet) return whole(count, 0);
    return {more ? ReplyState::kAwaitsQuiet : ReplyState::kShort, 0, 0};
  }
  if (count < body) return open;
  if (count == body) {
    // Data may end in 0D 0A, or in a CR whose LF is on its way: only the
    // quiet after them tells a whole reply from a short one's line end.
    const bool endsLikeLine =
        b[body - 1] == 0x0D || (body >= 2 && b[body - 2] == 0x0D && b[body - 1] == 0x0A);
    return endsLikeLine && more ? Measure{ReplyState::kAwaitsQuiet, 0, body} : whole(body, body);
  }
  // One data byte missing: the reply's own CR LF straddles the layout's end.
  if (b[body - 1] == 0x0D && b[body] == 0x0A) return {ReplyState::kShort, 0, body};
  return whole(LineEndIn(b, count, body) ? body + kLineEndSize : body, body);
}

uint32_t GatheredReply::CutShortAt(uint32_t body) const {
  for (uint32_t at = kEcho; at < std::min(body, count_); ++at) {
    if (!LineEndAt(at)) continue;
    const uint32_t next = at + kLineEndSize;
    if (next >= count_) break;
    const StrictMeasure answer = MeasureStrict(sent_, bytes_.data() + next, count_ - next);
    if (answer.whole && next + answer.body > body) return next;
  }
  return 0;
}

std::optional<uint32_t> GatheredReply::AnswerInOpenFront() const {
  const uint32_t received = log_.received();
  const uint32_t front = FrontStart();
  for (uint32_t at = std::max(front + kEcho, log_.first()); at + 1 < received; ++at) {
    const StrictMeasure answer = MeasureStrict(sent_, log_.From(at), received - at);
    if (answer.whole && answer.end == received - at) return at;
  }
  return std::nullopt;
}

std::optional<BehindStop> GatheredReply::AtTheEnd() const {
  using Kind = BehindStop::Kind;
  const std::optional<uint32_t> inFront = AnswerInOpenFront();
  const std::optional<BehindStop> behind = FindBehindStops(log_, sent_, FrontStart());
  // An answer first, the one that begins first.
  if (inFront && (!behind || behind->kind != Kind::kAnswer || *inFront < behind->at)) {
    return BehindStop{Kind::kAnswer, *inFront};
  }
  if (behind) return behind;
  // This read's own header that claimed too much, set aside at the front.
  if (ownOversized_ != kNowhere && ownOversized_ >= log_.first()) {
    return BehindStop{Kind::kOwnHeader, ownOversized_};
  }
  return std::nullopt;
}

std::optional<ReplyState> GatheredReply::JudgeAnswer(Ending ending) {
  const Measure answer = MeasureAnswer(bytes_, count_, ending);
  if (answer.state == ReplyState::kTooLong) return answer.state;
  // A CR LF inside the layout's bytes with a whole answer right behind it
  // whose layout runs past this one's: this one was cut short (the board
  // reset), and the board has answered again.
  if (const uint32_t at = answer.body != 0 ? CutShortAt(answer.body) : 0; at != 0) {
    DropReply(at);
    return std::nullopt;
  }
  if (answer.state == ReplyState::kWhole) return WholeAt(answer.end);
  return answer.state;
}

ReplyState GatheredReply::Judge(Ending ending) {
  extent_ = 0;
  const bool stopped = ending != Ending::kOpen;
  const bool more = !stopped && room() > 0;
  // When the bytes stop with no whole answer at the front, what stands at
  // their end tells that what stood in front was cut short. Taken once: it
  // is judged whole, or it is all there is.
  bool tookTheEnd = false;
  const auto takeTheEnd = [&]() -> std::optional<BehindStop::Kind> {
    if (tookTheEnd) return std::nullopt;
    const std::optional<BehindStop> end = AtTheEnd();
    if (!end) return std::nullopt;
    tookTheEnd = true;
    FrontFrom(end->at);
    return end->kind;
  };
  for (;;) {
    std::optional<BehindStop::Kind> taken;
    switch (SetAside(more)) {
      case Front::kError:
        extent_ = LineEndAt(kEcho) ? kEcho + kLineEndSize : kEcho;
        return ReplyState::kError;
      case Front::kAnswer: {
        const std::optional<ReplyState> state = JudgeAnswer(ending);
        if (!state) continue;
        const bool ended = *state == ReplyState::kWhole || *state == ReplyState::kTooLong;
        if (ended || (!stopped && *state != ReplyState::kShort) || !(taken = takeTheEnd())) {
          return *state;
        }
        break;
      }
      case Front::kEmpty:
      case Front::kOpen:
        // Nothing there answers, or a reply to something else is not yet
        // borne out by its bytes.
        if (stopped) {
          if (!(taken = takeTheEnd())) return ReplyState::kGathering;
          break;
        }
        // Over TCP only the quiet after the last byte tells that nothing
        // more belongs to what stands in front.
        return sent_.lineEnd == LineEnd::kOptional && AtTheEnd() ? ReplyState::kAwaitsQuiet
                                                                 : ReplyState::kGathering;
    }
    // This read's own header that claimed what no reply can hold was its
    // answer: nothing of it is decoded.
    if (*taken == BehindStop::Kind::kOwnHeader) return ReplyState::kRefused;
  }
}

}  // namespace pinwright
