#include "board/protocol/behind_stops.h"

#include <algorithm>

namespace pinwright {
namespace {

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
  if (TextReplyStart(head[0], head[1]) != 0) return TextReplySize(head, count);
  const uint32_t full = LayoutLength(head, count);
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
    // The bytes have stopped behind what came.
    if (head[0] == kErrorReply &&
        ErrorReplyAt(head, count, false, sent.lineEnd) == ErrorReplyForm::kWhole) {
      return BehindStop{BehindStop::Kind::kError, at};
    }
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
