#include "board/protocol/behind_stops.h"

#include <algorithm>

namespace pinwright {
namespace {

// The board's error reply at `head`, the bytes having stopped behind what
// came: 'E' and one byte, then CR LF, or nothing, or a CR whose LF never
// came.
bool IsErrorReply(const uint8_t* head, uint32_t count) {
  if (count < kEcho || head[0] != kErrorReply) return false;
  if (count == kEcho) return true;
  if (head[kEcho] != 0x0D) return false;
  return count == kEcho + 1 || head[kEcho + 1] == 0x0A;
}

// How many bytes a whole reply to another command, or a whole line of the
// board's own, takes at `head`; 0 where its bytes do not bear one out. A
// reply with a fixed layout is whole only with its CR LF right behind it, on
// either link: without it, nothing tells where it ended.
uint32_t WholeItemSize(const uint8_t* head, uint32_t count) {
  if (count < kEcho) return 0;
  if (!IsOpcode(head[0]) || !BeginsReply(head[0], head[1])) {
    return EndOfLine(head, count, 0);
  }
  if (IsEepromRead(head) && count < kEepromHeader) return 0;
  if (ClaimsMoreThanAnyReply(head, count)) return 0;
  if (const uint32_t text = TextReplyStart(head[0], head[1]); text != 0) {
    for (uint32_t at = kEcho; at < count; ++at) {
      if (at >= text && head[at] == 0x00) {
        return LineEndIn(head, count, at + 1) ? at + 1 + kLineEndSize : at + 1;
      }
      if (LineEndIn(head, count, at)) return at + kLineEndSize;
    }
    return 0;
  }
  // Its length follows from its header alone: texts were measured above.
  ReplyBuffer probe;
  const uint32_t kept = std::min(count, kEepromHeader);
  std::copy(head, head + kept, probe.begin());
  const uint32_t full = OwnReplyLength(Reply{probe, kept});
  if (full == 0) return EndOfLine(head, count, kEcho);
  const uint32_t body = full - kLineEndSize;
  return LineEndIn(head, count, body) ? full : 0;
}

// What begins at `at` or behind the whole items that follow one another
// from there.
std::optional<BehindStop> WalkFrom(const ReceivedBytesLog& log, const SentCommand& sent,
                                   uint32_t at, uint32_t front) {
  const uint32_t end = log.received();
  while (at < end) {
    const uint8_t* const head = log.From(at);
    const uint32_t count = end - at;
    const StrictMeasure answer = MeasureStrict(sent, head, count);
    if (answer.whole && answer.end == count && at != front) {
      return BehindStop{BehindStop::Kind::kAnswer, at};
    }
    if (IsErrorReply(head, count)) return BehindStop{BehindStop::Kind::kError, at};
    if (IsOwnOversizedHeader(sent, head, count)) {
      return BehindStop{BehindStop::Kind::kOwnHeader, at};
    }
    const uint32_t size = WholeItemSize(head, count);
    // An item the bytes may have stopped inside is not whole.
    if (size == 0 || log.PlaceInside(at, at + size)) return std::nullopt;
    at += size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BehindStop> FindBehindStops(const ReceivedBytesLog& log, const SentCommand& sent,
                                          uint32_t front) {
  std::optional<BehindStop> ended;
  for (const uint32_t place : log.places()) {
    const std::optional<BehindStop> found = WalkFrom(log, sent, place, front);
    if (!found) continue;
    if (found->kind == BehindStop::Kind::kAnswer) return found;
    if (!ended) ended = found;
  }
  return ended;
}

}  // namespace pinwright
