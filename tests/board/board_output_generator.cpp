#include "board_output_generator.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "board/protocol/frame.h"
#include "board/protocol/read.h"
#include "board_output_stream.h"

namespace pinwright::test {
namespace {

using board_output::Append;
using board_output::BrokenRule;
using board_output::BrokenRuleBehindTheHeader;
using board_output::CutsAnELine;
using board_output::DrawEndedAnswer;
using board_output::DrawFront;
using board_output::OneIn;
using board_output::Rng;
using board_output::Stream;
using board_output::Uniform;
using std::chrono::milliseconds;

// Cut at the items' own cuts, at some item boundaries and at random. On a
// serial line the pieces that reach the same poll are one; an item's own
// cut is a poll or more apart, and a stop after an item two polls or more
// (over TCP: the next piece comes 200 ms or more after its receive's own
// wait). The gaps add up to less than 1.5 s, receives included. Over TCP the
// error reply as the answer ends the last receive whole.
std::vector<TimedPiece> Cut(Rng& rng, const Stream& s, AnswerForm form, bool overTcp) {
  std::set<size_t> forced;
  std::map<size_t, milliseconds> stops;
  for (size_t item = 0; item < s.items.size(); ++item) {
    for (const size_t cut : s.items[item].cuts) forced.insert(s.starts[item] + cut);
    if (s.items[item].stopAfter) {
      stops[s.EndOf(item)] =
          overTcp ? milliseconds(Uniform(rng, 200, 400)) : milliseconds(100 * Uniform(rng, 2, 4));
    }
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
    const bool keepsTheErrorReplyWhole =
        overTcp && form == AnswerForm::kErrorReply && *cut > s.frontLength;
    cut = CutsAnELine(s, *cut) || keepsTheErrorReplyWhole ? cuts.erase(cut) : std::next(cut);
  }
  while (cuts.size() > 7) {
    cuts.erase(std::next(cuts.begin(), Uniform(rng, 0, static_cast<int>(cuts.size()) - 1)));
  }
  milliseconds stopping{0};
  for (const auto& [at, gap] : stops) {
    cuts.insert(at);
    stopping += gap;
  }

  // Each receive takes 100 ms of its own in the scripted board.
  milliseconds budget = (overTcp ? milliseconds(1500 - 100 * static_cast<int>(cuts.size() + 1))
                                 : milliseconds(1400)) -
                        stopping;
  budget = std::max(budget, milliseconds{0});
  const auto gapBefore = [&](size_t from) {
    if (const auto stop = stops.find(from); stop != stops.end()) return stop->second;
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

AnswerForm FormOf(FrontKind kind) {
  switch (kind) {
    case FrontKind::kErrorReplyAnswer:
      return AnswerForm::kErrorReply;
    case FrontKind::kHeaderClaimingTooMuch:
      return AnswerForm::kClaimsTooMuch;
    default:
      return AnswerForm::kWhole;
  }
}

}  // namespace

bool KindFits(FrontKind kind, const StreamCommand& command) {
  const bool eepromRead = command.command[0] == kOpcodeRead && command.command[1] == kReadEeprom;
  switch (kind) {
    case FrontKind::kOversizedEepromHeader:
      // Its every item would begin with the command's own two bytes.
      return !eepromRead;
    case FrontKind::kLateReplyCutShort:
      // Half its items would, and the answer fills most of the others.
      return !eepromRead;
    case FrontKind::kHeaderClaimingTooMuch:
      return eepromRead;
    default:
      return true;
  }
}

std::optional<BoardOutput> DrawBoardOutput(std::mt19937& rng, const StreamCommand& command,
                                           FrontKind kind, bool overTcp,
                                           RejectionCounts& rejections) {
  const AnswerForm form = FormOf(kind);
  for (int attempt = 0; attempt < 10000; ++attempt) {
    Bytes answer = command.answer;
    if (form != AnswerForm::kWhole) {
      answer = DrawEndedAnswer(rng, form, command.command);
    } else if (overTcp && OneIn(rng, 3)) {
      // Over TCP the line end may be missing.
      answer.resize(answer.size() - 2);
    }
    const Stream stream(DrawFront(rng, kind), answer);
    std::optional<Rejection> rule = BrokenRule(stream, command.command, overTcp);
    if (!rule && form == AnswerForm::kClaimsTooMuch) rule = BrokenRuleBehindTheHeader(answer);
    if (rule) {
      ++rejections[static_cast<size_t>(*rule)];
      continue;
    }
    return BoardOutput{
        Bytes(stream.bytes.begin(),
              stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.frontLength)),
        answer, form, Cut(rng, stream, form, overTcp)};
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
