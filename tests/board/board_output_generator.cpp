#include "board_output_generator.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "board/protocol/frame.h"

namespace pinwright::test {
namespace {

using Rng = std::mt19937;
using std::chrono::milliseconds;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

int Uniform(Rng& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}
bool OneIn(Rng& rng, int n) { return Uniform(rng, 1, n) == 1; }
template <typename T>
const T& PickFrom(Rng& rng, const std::vector<T>& from) {
  return from[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(from.size()) - 1))];
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }
bool HasLineEnd(const Bytes& bytes) {
  for (size_t at = 0; at + 1 < bytes.size(); ++at) {
    if (bytes[at] == kCr && bytes[at + 1] == kLf) return true;
  }
  return false;
}

// Half of them the bytes the exchange looks out for: line ends, 'E',
// opcodes, 00 and FF.
uint8_t RandomByte(Rng& rng) {
  static const std::vector<uint8_t> kTelling = {0x00, kCr,  kLf,  'E',  0x02,
                                                0x03, 0x04, 0x05, 0x06, 0xFF};
  if (OneIn(rng, 2)) return PickFrom(rng, kTelling);
  return static_cast<uint8_t>(Uniform(rng, 0, 255));
}
Bytes RandomBytes(Rng& rng, int count) {
  Bytes bytes;
  for (int n = 0; n < count; ++n) bytes.push_back(RandomByte(rng));
  return bytes;
}
// A network name: no 00, no line end.
Bytes RandomText(Rng& rng) {
  static const std::string kLetters = "abcdefghijklmnopqrstuvwxyzEHRX0123456789 -_.";
  Bytes text;
  for (int n = Uniform(rng, 0, 12); n > 0; --n) {
    text.push_back(static_cast<uint8_t>(
        kLetters[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(kLetters.size()) - 1))]));
  }
  return text;
}

// One thing the board sent in front of the answer.
struct Item {
  Bytes bytes;
  // A late reply: set aside whole by its own layout, so an opcode pair in
  // its data begins nothing.
  bool isReply = false;
  // Its first two bytes are an opcode pair on purpose: a late reply, or an
  // EEPROM header whose count no read can have.
  bool pairAtStart = false;
  // Cut short: how many more bytes its layout claims.
  size_t missing = 0;
  // A reply that no layout fixes, whose end never comes.
  bool openEnded = false;
  // A reply whose layout fixes its length, without its CR LF.
  bool fixedWithoutLineEnd = false;
  // Where it comes in pieces, from its start.
  std::vector<size_t> cuts;
};

// How a reply to another command ends.
enum class Ends : uint8_t {
  kAfterData,   // its code fixes the number of data bytes
  kAfterCount,  // an EEPROM read: the count in its header
  kAtLineEnd,   // I2C and SPI reads, the queries the firmware leaves out
  kAtTextEnd,   // a wifi name: at its 00, or at its line end without one
  kAtEchoEnd,   // an SSID or password echo: 00, the text, 00
  kReboot,      // 06 0D 0A: its code is its own CR
};

struct Layout {
  uint8_t opcode;
  uint8_t code;
  Ends ends;
  int data;
};

// A reply to every code of every family, as the firmware lays it out.
const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> kLayouts = [] {
    std::vector<Layout> layouts = {
        {0x02, 0x01, Ends::kAfterData, 2},  {0x02, 0x02, Ends::kAfterData, 3},
        {0x02, 0x03, Ends::kAfterCount, 0}, {0x02, 0x04, Ends::kAtLineEnd, 0},
        {0x02, 0x05, Ends::kAtLineEnd, 0},  {0x06, 0x0D, Ends::kReboot, 0}};
    // A write is acknowledged with its opcode and code; the display write
    // with its line too.
    for (uint8_t code = 0x01; code <= 0x09; ++code) {
      layouts.push_back({0x03, code, Ends::kAfterData, code == 0x04 ? 1 : 0});
    }
    // Query codes 01 to 13.
    const int queryData[] = {4, 1, 4, 4, 20, 6, 1, 4, 1, 2, -1, -1, -2, 6, 2, 2, 2, 1, -2};
    for (uint8_t code = 0x01; code <= 0x13; ++code) {
      const int data = queryData[code - 1];
      layouts.push_back({0x04, code,
                         data == -1   ? Ends::kAtLineEnd
                         : data == -2 ? Ends::kAtTextEnd
                                      : Ends::kAfterData,
                         std::max(data, 0)});
    }
    // A set is echoed whole: set codes 01 to 13.
    const int setData[] = {1, 1, 1, 4, 4, 2, -2, -2, 6, 6, 1, 4, 1, 2, 2, 2, 2, 1, 1};
    for (uint8_t code = 0x01; code <= 0x13; ++code) {
      const int data = setData[code - 1];
      layouts.push_back(
          {0x05, code, data == -2 ? Ends::kAtEchoEnd : Ends::kAfterData, std::max(data, 0)});
    }
    return layouts;
  }();
  return kLayouts;
}

// A late reply up to its line end, and how it ends.
struct Body {
  Bytes bytes;
  Bytes lineEnd = {kCr, kLf};
  // Its bytes end it without the line end.
  bool ended = true;
  // The fewest bytes that fix how long it is.
  size_t fixedBy = 2;
};

// `longBlock`: an EEPROM block long enough that the rest of the stream cannot
// fill it.
Body DrawBody(Rng& rng, const Layout& layout, bool longBlock) {
  Body body{{layout.opcode, layout.code}};
  switch (layout.ends) {
    case Ends::kAfterData:
      Append(body.bytes, RandomBytes(rng, layout.data));
      break;
    case Ends::kAfterCount: {
      const int count = longBlock ? Uniform(rng, 30, 2040) : Uniform(rng, 0, 24);
      Append(body.bytes, {RandomByte(rng), RandomByte(rng), static_cast<uint8_t>(count >> 8),
                          static_cast<uint8_t>(count & 0xFF)});
      Append(body.bytes, RandomBytes(rng, count));
      body.fixedBy = 6;
      break;
    }
    case Ends::kAtLineEnd: {
      Bytes data;
      do {
        data = RandomBytes(rng, Uniform(rng, 0, 10));
      } while (HasLineEnd(data));
      Append(body.bytes, data);
      body.ended = false;
      break;
    }
    case Ends::kAtEchoEnd:
      body.bytes.push_back(0x00);
      [[fallthrough]];
    case Ends::kAtTextEnd:
      Append(body.bytes, RandomText(rng));
      body.ended = OneIn(rng, 2);
      if (body.ended) body.bytes.push_back(0x00);
      break;
    case Ends::kReboot:
      body.lineEnd = {kLf};
      break;
  }
  return body;
}

const Layout& AnyLayout(Rng& rng) { return PickFrom(rng, Layouts()); }
// The reboot's echo has no form without its line end.
const Layout& LayoutWithALineEnd(Rng& rng) {
  while (true) {
    const Layout& layout = AnyLayout(rng);
    if (layout.ends != Ends::kReboot) return layout;
  }
}

// Bytes that are no reply.
Item NoiseItem(Bytes bytes) {
  Item item;
  item.bytes = std::move(bytes);
  return item;
}

Item ReplyItem(Bytes bytes) {
  Item item;
  item.bytes = std::move(bytes);
  item.isReply = true;
  item.pairAtStart = true;
  return item;
}

Item StatusLine(Rng& rng) {
  static const std::vector<std::string> kLines = {
      "READY\r\n", "ERR\r\n", "Ethernet: 192.168.1.7\r\n", "OK\r\n", "Link up\r\n", "EEPROM ok\r\n",
  };
  return NoiseItem(FromText(PickFrom(rng, kLines)));
}

Item BootBanner(Rng& rng) {
  static const std::vector<std::string> kBanners = {
      "\r\nPinwright 1.2\r\nEthernet: 192.168.1.7\r\n",
      "boot\n",
      "boot\nEthernet up\r\n",
  };
  return NoiseItem(FromText(PickFrom(rng, kBanners)));
}

Item WholeLateReply(Rng& rng) {
  const Body body = DrawBody(rng, AnyLayout(rng), false);
  Bytes bytes = body.bytes;
  Append(bytes, body.lineEnd);
  return ReplyItem(bytes);
}

Item LateReplyWithoutLineEnd(Rng& rng) {
  const Layout& layout = LayoutWithALineEnd(rng);
  const Body body = DrawBody(rng, layout, false);
  Item item = ReplyItem(body.bytes);
  item.openEnded = !body.ended;
  item.fixedWithoutLineEnd = layout.ends == Ends::kAfterData || layout.ends == Ends::kAfterCount;
  return item;
}

Item LateReplyInPieces(Rng& rng) {
  Item item = OneIn(rng, 3) ? LateReplyWithoutLineEnd(rng) : WholeLateReply(rng);
  if (item.bytes.size() >= 2) {
    item.cuts.push_back(
        static_cast<size_t>(Uniform(rng, 1, static_cast<int>(item.bytes.size()) - 1)));
  }
  return item;
}

// A reply that a reset cut short: its start is here, the rest never comes.
// Cut where its length is known already.
Item LateReplyCutShort(Rng& rng) {
  // Most other layouts are short enough for the answer to fill: half of the
  // draws are EEPROM reads.
  static const Layout kEepromRead = {0x02, 0x03, Ends::kAfterCount, 0};
  while (true) {
    const Layout& layout = OneIn(rng, 2) ? kEepromRead : LayoutWithALineEnd(rng);
    const Body body = DrawBody(rng, layout, true);
    if (body.bytes.size() <= body.fixedBy) continue;
    const size_t longest = std::min(body.bytes.size() - 1, body.fixedBy + 40);
    const auto kept = static_cast<size_t>(
        Uniform(rng, static_cast<int>(body.fixedBy), static_cast<int>(longest)));
    Item item = ReplyItem(
        Bytes(body.bytes.begin(), body.bytes.begin() + static_cast<std::ptrdiff_t>(kept)));
    item.missing = body.bytes.size() - kept;
    // A text or a line is cut before its end.
    item.openEnded = layout.ends != Ends::kAfterData && layout.ends != Ends::kAfterCount;
    return item;
  }
}

// An EEPROM read header whose count is past the longest read: no reply.
Item OversizedEepromHeader(Rng& rng) {
  const int count = OneIn(rng, 3) ? 0xFFFF : Uniform(rng, 2043, 0xFFFF);
  Item item;
  item.bytes = {0x02,
                0x03,
                OneIn(rng, 2) ? uint8_t{0x00} : RandomByte(rng),
                OneIn(rng, 2) ? uint8_t{0x00} : RandomByte(rng),
                static_cast<uint8_t>(count >> 8),
                static_cast<uint8_t>(count & 0xFF)};
  if (OneIn(rng, 2)) Append(item.bytes, {kCr, kLf});
  item.pairAtStart = true;
  return item;
}

Item RandomBinary(Rng& rng) { return NoiseItem(RandomBytes(rng, Uniform(rng, 1, 12))); }

Item DrawItem(Rng& rng, FrontKind kind) {
  switch (kind) {
    case FrontKind::kStatusLines:
      return StatusLine(rng);
    case FrontKind::kBootBanner:
      return BootBanner(rng);
    case FrontKind::kWholeLateReply:
      return WholeLateReply(rng);
    case FrontKind::kLateReplyWithoutLineEnd:
      return LateReplyWithoutLineEnd(rng);
    case FrontKind::kLateReplyInPieces:
      return LateReplyInPieces(rng);
    case FrontKind::kLateReplyCutShort:
      return LateReplyCutShort(rng);
    case FrontKind::kOversizedEepromHeader:
      return OversizedEepromHeader(rng);
    case FrontKind::kRandomBinary:
    case FrontKind::kMixed:
      break;
  }
  return RandomBinary(rng);
}

// One to three items of the kind; a mixed front has two to five of any.
std::vector<Item> DrawFront(Rng& rng, FrontKind kind) {
  const bool mixed = kind == FrontKind::kMixed;
  std::vector<Item> items;
  for (int n = mixed ? Uniform(rng, 2, 5) : Uniform(rng, 1, 3); n > 0; --n) {
    const auto drawn =
        mixed ? static_cast<FrontKind>(Uniform(rng, 0, static_cast<int>(kFrontKinds) - 2)) : kind;
    items.push_back(DrawItem(rng, drawn));
  }
  return items;
}

// The front's items, then the answer.
struct Stream {
  std::vector<Item> items;
  std::vector<size_t> starts;
  Bytes bytes;
  size_t frontLength = 0;

  Stream(std::vector<Item> front, const Bytes& answer) : items(std::move(front)) {
    for (const Item& item : items) {
      starts.push_back(bytes.size());
      Append(bytes, item.bytes);
    }
    frontLength = bytes.size();
    Append(bytes, answer);
  }
  // The item that front byte `at` belongs to.
  size_t ItemAt(size_t at) const {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) -
                               starts.begin()) -
           1;
  }
  bool StartsItem(size_t at) const { return std::binary_search(starts.begin(), starts.end(), at); }
  size_t EndOf(size_t item) const { return starts[item] + items[item].bytes.size(); }
};

// Where a reply may begin: the stream's start, after a CR LF, after a reply
// set aside. Every item's start counts too, which throws away a few streams
// more than needed.
bool MayBeginReply(const Stream& s, size_t at) {
  return at == 0 || (at >= 2 && s.bytes[at - 2] == kCr && s.bytes[at - 1] == kLf) ||
         s.StartsItem(at);
}

// The rules, one each: a stream breaking one is drawn again. The forms they
// leave out cannot be told from the answer by their bytes.

// Noise holding this command's own two bytes is its answer's start, as far
// as the bytes tell; so is a late reply's data holding them.
bool HoldsTheCommandsHead(const Stream& s, const Bytes& command) {
  for (size_t at = 0; at < s.frontLength; ++at) {
    if (s.bytes[at] == command[0] && s.bytes[at + 1] == command[1]) return true;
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
    const bool onPurpose =
        s.items[item].isReply || (s.items[item].pairAtStart && at == s.starts[item]);
    if (!onPurpose) return true;
  }
  return false;
}

// 'E', one byte and CR LF where a reply may begin is the board's error reply.
bool HasAnErrorReplyAtAReplyStart(const Stream& s) {
  for (size_t at = 0; at < s.frontLength; ++at) {
    if (s.bytes[at] == kErrorReply && MayBeginReply(s, at) && at + 3 < s.bytes.size() &&
        s.bytes[at + 2] == kCr && s.bytes[at + 3] == kLf) {
      return true;
    }
  }
  return false;
}

// A reply cut short whose rest what follows could fill: the answer's bytes
// would complete it.
bool HasAFillableClaim(const Stream& s) {
  for (size_t item = 0; item < s.items.size(); ++item) {
    const size_t missing = s.items[item].missing;
    if (missing > 0 && missing <= s.bytes.size() - s.EndOf(item)) return true;
  }
  return false;
}

// A reply with no fixed length and no end runs into whatever follows.
bool HasAnOpenEndedReply(const Stream& s) {
  return std::any_of(s.items.begin(), s.items.end(),
                     [](const Item& item) { return item.openEnded; });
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

std::optional<Rejection> BrokenRule(const Stream& s, const Bytes& command, bool overTcp) {
  if (HoldsTheCommandsHead(s, command)) return Rejection::kHoldsTheCommandsHead;
  if (HasAStrayReplyStart(s)) return Rejection::kStrayReplyStart;
  if (HasAnErrorReplyAtAReplyStart(s)) return Rejection::kErrorReplyAtAReplyStart;
  if (HasAFillableClaim(s)) return Rejection::kFillableClaim;
  if (HasAnOpenEndedReply(s)) return Rejection::kOpenEndedReply;
  if (!overTcp && HasASerialReplyEndingInItsData(s)) return Rejection::kSerialReplyEndingInItsData;
  return std::nullopt;
}

// Over TCP, 'E' and one byte that end what a receive brought are the error
// reply: a line that begins with 'E' where a reply may begin is not cut in
// its first three bytes.
bool CutsAnELine(const Stream& s, size_t cut) {
  for (size_t back = 1; back <= 3 && back <= cut; ++back) {
    const size_t at = cut - back;
    if (at < s.frontLength && s.bytes[at] == kErrorReply && MayBeginReply(s, at)) return true;
  }
  return false;
}

// Cut at the items' own cuts, at some item boundaries and at random. On a
// serial line the pieces that reach the same poll are one; an item's own
// cut is a poll or more apart. The gaps add up to less than 1.5 s, receives
// included.
std::vector<TimedPiece> Cut(Rng& rng, const Stream& s, bool overTcp) {
  std::set<size_t> forced;
  for (size_t item = 0; item < s.items.size(); ++item) {
    for (const size_t cut : s.items[item].cuts) forced.insert(s.starts[item] + cut);
  }
  std::set<size_t> cuts = forced;
  for (const size_t start : s.starts) {
    if (OneIn(rng, 3)) cuts.insert(start);
  }
  if (OneIn(rng, 3)) cuts.insert(s.frontLength);
  for (int n = Uniform(rng, 0, 4); n > 0; --n) {
    cuts.insert(static_cast<size_t>(Uniform(rng, 1, static_cast<int>(s.bytes.size()) - 1)));
  }
  cuts.erase(0);
  cuts.erase(s.bytes.size());
  for (auto cut = cuts.begin(); cut != cuts.end();) {
    cut = overTcp && CutsAnELine(s, *cut) ? cuts.erase(cut) : std::next(cut);
  }
  while (cuts.size() > 7) {
    cuts.erase(std::next(cuts.begin(), Uniform(rng, 0, static_cast<int>(cuts.size()) - 1)));
  }

  // Each receive takes 100 ms of its own in the scripted board.
  milliseconds budget =
      overTcp ? milliseconds(1500 - 100 * static_cast<int>(cuts.size() + 1)) : milliseconds(1400);
  const auto gapBefore = [&](size_t from) {
    milliseconds gap{0};
    if (overTcp) {
      gap = milliseconds(OneIn(rng, 3) ? 0 : Uniform(rng, 1, 300));
    } else {
      gap = milliseconds(100 * Uniform(rng, forced.count(from) != 0 ? 1 : 0, 3));
    }
    gap = std::min(gap, budget);
    budget -= gap;
    return gap;
  };
  std::vector<TimedPiece> pieces;
  size_t from = 0;
  cuts.insert(s.bytes.size());
  for (const size_t cut : cuts) {
    const Bytes piece(s.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      s.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    const milliseconds gap = gapBefore(from);
    if (!overTcp && gap.count() == 0 && !pieces.empty()) {
      Append(pieces.back().bytes, piece);
    } else {
      pieces.push_back({piece, gap});
    }
    from = cut;
  }
  return pieces;
}

}  // namespace

const char* FrontKindName(FrontKind kind) {
  switch (kind) {
    case FrontKind::kStatusLines:
      return "status lines";
    case FrontKind::kBootBanner:
      return "boot banner";
    case FrontKind::kWholeLateReply:
      return "whole late reply";
    case FrontKind::kLateReplyWithoutLineEnd:
      return "late reply without CR LF";
    case FrontKind::kLateReplyInPieces:
      return "late reply in pieces";
    case FrontKind::kLateReplyCutShort:
      return "late reply cut short";
    case FrontKind::kOversizedEepromHeader:
      return "oversized EEPROM header";
    case FrontKind::kRandomBinary:
      return "random binary";
    case FrontKind::kMixed:
      return "mixed";
  }
  return "?";
}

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

std::optional<BoardOutput> DrawBoardOutput(std::mt19937& rng, const StreamCommand& command,
                                           FrontKind kind, bool overTcp,
                                           RejectionCounts& rejections) {
  for (int attempt = 0; attempt < 10000; ++attempt) {
    // Over TCP the line end may be missing.
    Bytes answer = command.answer;
    if (overTcp && OneIn(rng, 3)) answer.resize(answer.size() - 2);
    const Stream stream(DrawFront(rng, kind), answer);
    if (const std::optional<Rejection> rule = BrokenRule(stream, command.command, overTcp)) {
      ++rejections[static_cast<size_t>(*rule)];
      continue;
    }
    return BoardOutput{
        Bytes(stream.bytes.begin(),
              stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.frontLength)),
        answer, Cut(rng, stream, overTcp)};
  }
  return std::nullopt;
}

std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace pinwright::test
