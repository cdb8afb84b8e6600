// The rules, one each: a stream breaking one is drawn again. The forms they
// leave out cannot be told from the answer by their bytes.
#include <algorithm>
#include <optional>

#include "board/protocol/frame.h"
#include "board_output_stream.h"

namespace pinwright::test {
namespace board_output {
namespace {

// Where a reply may begin: the stream's start, after a CR LF, after a reply
// set aside. Every item's start counts too, which throws away a few streams
// more than needed.
bool MayBeginReply(const Stream& s, size_t at) {
  return at == 0 || (at >= 2 && s.bytes[at - 2] == kCr && s.bytes[at - 1] == kLf) ||
         s.StartsItem(at);
}

// Noise holding this command's own two bytes is its answer's start, as far
// as the bytes tell; so is a late reply's data holding them.
bool HoldsTheCommandsHead(const Stream& s, const Bytes& command) {
  for (size_t at = 0; at < s.frontLength; ++at) {
    if (s.bytes[at] == command[0] && s.bytes[at + 1] == command[1]) return true;
  }
  return false;
}

// A reply cut short before a pause may end at the first CR LF in its data
// (a text, a reply of no fixed length, a serial reply whose layout holds
// one): what it holds after that is read anew.
bool ReadAnew(const Stream& s, size_t item, size_t at) {
  if (!s.items[item].PausesAfter()) return false;
  for (size_t from = s.starts[item] + 2; from + 1 < at; ++from) {
    if (s.bytes[from] == kCr && s.bytes[from + 1] == kLf) return true;
  }
  return false;
}

// An opcode pair that noise, a status line or a banner forms (also with the
// next item's or the answer's first byte) claims a reply of its own, whose
// layout the answer may fill.
bool HasAStrayReplyStart(const Stream& s) {
  for (size_t at = 0; at < s.frontLength; ++at) {
    if (!BeginsReply(s.bytes[at], s.bytes[at + 1])) continue;
    const size_t item = s.ItemAt(at);
    const bool onPurpose = (s.items[item].isReply && !ReadAnew(s, item, at)) ||
                           (s.items[item].pairAtStart && at == s.starts[item]);
    if (!onPurpose) return true;
  }
  return false;
}

// 'E', one byte and CR LF where a reply may begin is the board's error reply;
// so is such a line that a pause cuts in its first three bytes.
bool HasAnErrorReplyAtAReplyStart(const Stream& s) {
  for (size_t at = 0; at < s.frontLength; ++at) {
    if (s.bytes[at] == kErrorReply && MayBeginReply(s, at) && at + 3 < s.bytes.size() &&
        s.bytes[at + 2] == kCr && s.bytes[at + 3] == kLf) {
      return true;
    }
  }
  for (size_t item = 0; item < s.items.size(); ++item) {
    if (s.items[item].PausesAfter() && CutsAnELine(s, s.EndOf(item))) return true;
  }
  return false;
}

// A reply cut short whose rest what follows could fill: the answer's bytes
// would complete it. Where the bytes pause after it, the pause tells, if the
// answer begins a read of its own; the test owes less where it does not.
bool HasAFillableClaim(const Stream& s) {
  for (size_t item = 0; item < s.items.size(); ++item) {
    const size_t missing = s.items[item].missing;
    if (missing > 0 && !s.items[item].PausesAfter() && missing <= s.bytes.size() - s.EndOf(item)) {
      return true;
    }
  }
  return false;
}

// A reply with no fixed length and no end runs into whatever follows, unless
// the bytes pause after it.
bool HasAnOpenEndedReply(const Stream& s) {
  return std::any_of(s.items.begin(), s.items.end(),
                     [](const Item& item) { return item.openEnded && !item.PausesAfter(); });
}

// A serial board ends every reply with CR LF: there a reply without it
// whose layout holds one is a short reply that ends at that CR LF, and what
// follows it is read anew.
bool HasASerialReplyEndingInItsData(const Stream& s) {
  for (size_t item = 0; item < s.items.size(); ++item) {
    const Item& reply = s.items[item];
    const size_t end = s.EndOf(item);
    const bool lineEndFollows =
        end + 1 < s.bytes.size() && s.bytes[end] == kCr && s.bytes[end + 1] == kLf;
    if (reply.fixedWithoutLineEnd && !lineEndFollows &&
        HasLineEnd(Bytes(reply.bytes.begin() + 2, reply.bytes.end()))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<Rejection> BrokenRule(const Stream& s, const Bytes& command, bool overTcp) {
  if (HoldsTheCommandsHead(s, command)) return Rejection::kHoldsTheCommandsHead;
  if (HasAStrayReplyStart(s)) return Rejection::kStrayReplyStart;
  if (HasAnErrorReplyAtAReplyStart(s)) return Rejection::kErrorReplyAtAReplyStart;
  if (HasAFillableClaim(s)) return Rejection::kFillableClaim;
  if (HasAnOpenEndedReply(s)) return Rejection::kOpenEndedReply;
  if (!overTcp && HasASerialReplyEndingInItsData(s)) return Rejection::kSerialReplyEndingInItsData;
  return std::nullopt;
}

std::optional<Rejection> BrokenRuleBehindTheHeader(const Bytes& answer, bool behindACut) {
  // From its count on: once the header is skipped as noise, byte by byte,
  // its count's low byte may pair with the first byte behind it.
  for (size_t at = kHeaderSize - 2; at + 1 < answer.size(); ++at) {
    if (BeginsReply(answer[at], answer[at + 1])) return Rejection::kStrayReplyStart;
  }
  if (behindACut && std::find(answer.begin() + 2, answer.end(), kErrorReply) != answer.end()) {
    return Rejection::kErrorReplyAtAReplyStart;
  }
  return std::nullopt;
}

bool CutsAnELine(const Stream& s, size_t cut) {
  for (size_t back = 1; back <= 3 && back <= cut; ++back) {
    const size_t at = cut - back;
    if (at < s.frontLength && s.bytes[at] == kErrorReply && MayBeginReply(s, at)) return true;
  }
  return false;
}

}  // namespace board_output

const char* RejectionName(Rejection rule) {
  switch (rule) {
    case Rejection::kHoldsTheCommandsHead:
      return "the command's head";
    case Rejection::kStrayReplyStart:
      return "stray opcode pair";
    case Rejection::kErrorReplyAtAReplyStart:
      return "error reply";
    case Rejection::kFillableClaim:
      return "fillable claim";
    case Rejection::kOpenEndedReply:
      return "open-ended reply";
    case Rejection::kSerialReplyEndingInItsData:
      return "serial reply ending in its data";
  }
  return "?";
}

}  // namespace pinwright::test
