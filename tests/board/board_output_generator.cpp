#include "board_output_generator.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "board_output_stream.h"

namespace pinwright::test {
namespace {

using board_output::Append;
using board_output::BrokenRule;
using board_output::CutsAnELine;
using board_output::DrawFront;
using board_output::OneIn;
using board_output::Rng;
using board_output::Stream;
using board_output::Uniform;
using std::chrono::milliseconds;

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
    cut = CutsAnELine(s, *cut) ? cuts.erase(cut) : std::next(cut);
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
