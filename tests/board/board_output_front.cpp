// What a board sends in front of the answer, item by item, and the layouts
// of the late replies among them.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "board_output_stream.h"

namespace pinwright::test {
namespace board_output {
namespace {

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

uint8_t RandomByte(Rng& rng) {
  static const std::vector<uint8_t> kTelling = {0x00, kCr,  kLf,  'E',  0x02,
                                                0x03, 0x04, 0x05, 0x06, 0xFF};
  if (OneIn(rng, 2)) return PickFrom(rng, kTelling);
  return static_cast<uint8_t>(Uniform(rng, 0, 255));
}
}  // namespace

Bytes RandomBytes(Rng& rng, int count) {
  Bytes bytes;
  for (int n = 0; n < count; ++n) bytes.push_back(RandomByte(rng));
  return bytes;
}

namespace {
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

// A late reply cut at any byte of it, its line end included, and then the
// bytes pause. Its layout's claim may reach into the answer, and a text may
// lack its end: only the pause tells where it was cut.
Item LateReplyCutThenPause(Rng& rng, Pause pause) {
  // A quarter EEPROM reads, half of those long: cut near their end, the cut
  // reply and the answer behind it outgrow one reply buffer.
  static const Layout kEepromRead = {0x02, 0x03, Ends::kAfterCount, 0};
  const Layout& layout = OneIn(rng, 4) ? kEepromRead : AnyLayout(rng);
  const bool longBlock = layout.ends == Ends::kAfterCount && OneIn(rng, 2);
  const Body body = DrawBody(rng, layout, longBlock);
  Bytes whole = body.bytes;
  Append(whole, body.lineEnd);
  const int last = static_cast<int>(whole.size()) - 1;
  const auto kept =
      static_cast<size_t>(longBlock && OneIn(rng, 2) ? Uniform(rng, std::max(1, last - 16), last)
                                                     : Uniform(rng, 1, last));
  Item item = ReplyItem(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept)));
  item.missing = whole.size() - kept;
  item.openEnded = kept < body.bytes.size() && !body.ended;
  item.pauseAfter = pause;
  if (kept >= 2 && OneIn(rng, 3)) {
    item.cuts.push_back(static_cast<size_t>(Uniform(rng, 1, static_cast<int>(kept) - 1)));
  }
  return item;
}

// Whole, and set aside up to its end: what follows it stands where a reply
// may begin.
Item SetAsideWhole(Rng& rng) { return OneIn(rng, 2) ? StatusLine(rng) : WholeLateReply(rng); }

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
    case FrontKind::kLateReplyCutThenPause:
    case FrontKind::kErrorReplyAnswer:
    case FrontKind::kHeaderClaimingTooMuch:
      break;
  }
  return RandomBinary(rng);
}

}  // namespace

std::vector<Item> DrawFront(Rng& rng, FrontKind kind) {
  std::vector<Item> items;
  switch (kind) {
    case FrontKind::kLateReplyCutThenPause:
      if (OneIn(rng, 3)) items.push_back(SetAsideWhole(rng));
      items.push_back(LateReplyCutThenPause(rng, Pause::kAny));
      return items;
    case FrontKind::kErrorReplyAnswer:
    case FrontKind::kHeaderClaimingTooMuch:
      for (int n = Uniform(rng, 0, 2); n > 0; --n) items.push_back(SetAsideWhole(rng));
      if (OneIn(rng, 2)) items.push_back(LateReplyCutThenPause(rng, Pause::kStop));
      return items;
    default:
      break;
  }
  const bool mixed = kind == FrontKind::kMixed;
  for (int n = mixed ? Uniform(rng, 2, 5) : Uniform(rng, 1, 3); n > 0; --n) {
    const auto drawn =
        mixed ? static_cast<FrontKind>(Uniform(rng, 0, static_cast<int>(FrontKind::kMixed) - 1))
              : kind;
    items.push_back(DrawItem(rng, drawn));
  }
  return items;
}

}  // namespace board_output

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
    case FrontKind::kLateReplyCutThenPause:
      return "late reply cut, then a pause";
    case FrontKind::kErrorReplyAnswer:
      return "the error reply as the answer";
    case FrontKind::kHeaderClaimingTooMuch:
      return "this read's header claiming too much";
  }
  return "?";
}

}  // namespace pinwright::test
