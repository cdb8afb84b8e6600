// The drawn stream's model, shared by the generator's files: the items a
// board sends in front of the answer and the stream they make with it. The
// front is drawn in board_output_front.cpp, an answer that has plainly ended
// in board_output_ended.cpp, the stream checked against the rules in
// board_output_rules.cpp and cut into pieces in board_output_generator.cpp.
// Only those files include it: the tests see board_output_generator.h alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "board_output_generator.h"

namespace pinwright::test::board_output {

using Rng = std::mt19937;

inline constexpr uint8_t kCr = 0x0D;
inline constexpr uint8_t kLf = 0x0A;

inline int Uniform(Rng& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}
inline bool OneIn(Rng& rng, int n) { return Uniform(rng, 1, n) == 1; }
template <typename T>
const T& PickFrom(Rng& rng, const std::vector<T>& from) {
  return from[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(from.size()) - 1))];
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
inline bool HasLineEnd(const Bytes& bytes) {
  for (size_t at = 0; at + 1 < bytes.size(); ++at) {
    if (bytes[at] == kCr && bytes[at + 1] == kLf) return true;
  }
  return false;
}

// How the bytes pause after an item.
enum class Pause : uint8_t {
  kNone,
  // Anywhere from none at all (the next bytes come in the same read) to
  // 400 ms.
  kAny,
  // Long enough to be seen as a stop: a serial poll that brings nothing, or
  // 200 ms or more over TCP.
  kStop,
};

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
  // The bytes pause after it. Where a reply was cut shows by the pause
  // alone, whatever its layout still claims, and only where the bytes after
  // it begin a read of their own.
  Pause pauseAfter = Pause::kNone;
  // Where it comes in pieces, from its start.
  std::vector<size_t> cuts;

  bool PausesAfter() const { return pauseAfter != Pause::kNone; }
};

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

// Half of them the bytes the exchange looks out for: line ends, 'E',
// opcodes, 00 and FF.
Bytes RandomBytes(Rng& rng, int count);

// One to three items of the kind; a mixed front has two to five of the kinds
// before it. In front of a reply cut then paused, or of an answer that has
// plainly ended, stand at most a few status lines and whole late replies;
// half of the answers that have plainly ended come behind a reply cut short
// and a stop.
std::vector<Item> DrawFront(Rng& rng, FrontKind kind);

// An EEPROM read's header: opcode, code, address and count.
inline constexpr size_t kHeaderSize = 6;

// An answer to `command` in `form`, which must not be kWhole; with its line
// end when `lineEnd`, else with or without it.
Bytes DrawEndedAnswer(Rng& rng, AnswerForm form, const Bytes& command, bool lineEnd);

// The first rule the stream breaks, checked in a fixed order: a rule's count
// holds only streams that passed the rules before it.
std::optional<Rejection> BrokenRule(const Stream& s, const Bytes& command, bool overTcp);

// 'E' and one byte that end what a TCP receive brought, or that the bytes
// stop behind on a serial line, are the error reply: a line that begins with
// 'E' where a reply may begin is not cut in its first three bytes.
bool CutsAnELine(const Stream& s, size_t cut);

// This read's header that claims too much is skipped as noise while an
// answer may still come behind it: an opcode pair in the bytes after its
// address claims a reply of its own, whose layout they may fill (this
// command's own two bytes begin its answer, another reply's may let an error
// reply follow). Behind a reply cut short its own bytes may fill what that
// reply claims, and an 'E' among them then stands where a reply may begin.
std::optional<Rejection> BrokenRuleBehindTheHeader(const Bytes& answer, bool behindACut);

}  // namespace pinwright::test::board_output
