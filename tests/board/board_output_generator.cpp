#include "board_output_generator.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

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

constexpr milliseconds kPoll{100};

// How long the bytes pause after an item. On a serial line: the polls from
// the one its last byte reaches to the one the next byte reaches, the pause
// beginning anywhere between two polls. Over TCP: how long after its receive
// began the next piece comes, or nothing where the next bytes come in the
// same receive as its last.
std::optional<milliseconds> PauseAfter(Rng& rng, board_output::Pause pause, bool overTcp) {
  if (pause == board_output::Pause::kStop) {
    return overTcp ? milliseconds(Uniform(rng, 200, 400)) : kPoll * Uniform(rng, 2, 4);
  }
  if (OneIn(rng, 4)) return overTcp ? std::nullopt : std::optional<milliseconds>(0);
  const int length = Uniform(rng, 0, 400);
  if (overTcp) return milliseconds(length);
  return kPoll * ((Uniform(rng, 0, 99) + length) / 100);
}

// 'E' in the front that reads as the error reply where a read brings it
// first: with one byte and CR LF, or cut within its first three bytes.
bool ReadsAsTheErrorReply(const Stream& s, const std::set<size_t>& cuts, size_t at) {
  if (at >= s.frontLength || s.bytes[at] != kErrorReply) return false;
  if (at + 3 >= s.bytes.size()) return true;
  if (s.bytes[at + 2] == board_output::kCr && s.bytes[at + 3] == board_output::kLf) return true;
  const auto next = cuts.upper_bound(at);
  return next != cuts.end() && *next <= at + 3;
}

// A read that begins there would bring the error reply first, as far as the
// bytes tell: one that begins with such an 'E' (a line of the board's own,
// or a late reply's data, cut right before it), or one that begins inside
// an item, from where replies cut by their layouts may lead to such an 'E'
// in data that were not meant as a reply start.
bool BeginsAReadTowardsAnErrorReply(const Stream& s, const std::set<size_t>& cuts, size_t at) {
  if (at >= s.frontLength) return false;
  if (ReadsAsTheErrorReply(s, cuts, at)) return true;
  if (s.StartsItem(at)) return false;
  for (size_t e = at + 1; e < s.frontLength; ++e) {
    if (ReadsAsTheErrorReply(s, cuts, e)) return true;
  }
  return false;
}

// Cut at the items' own cuts, at some item boundaries and at random. On a
// serial line the pieces that reach the same poll are one; an item's own
// cut is a poll or more apart. After an item the bytes pause after, the
// pause drawn decides: no cut where the next bytes come in the same receive,
// and on a serial line none where they reach the same poll. No read in the
// front begins towards the error reply. The gaps add up to less than 1.5 s,
// receives included. Over TCP the error reply as the answer ends the last
// receive whole.
std::vector<TimedPiece> Cut(Rng& rng, const Stream& s, AnswerForm form, bool overTcp) {
  std::set<size_t> forced;
  std::map<size_t, milliseconds> pauses;
  std::set<size_t> joined;
  for (size_t item = 0; item < s.items.size(); ++item) {
    for (const size_t cut : s.items[item].cuts) forced.insert(s.starts[item] + cut);
    if (!s.items[item].PausesAfter()) continue;
    if (const auto pause = PauseAfter(rng, s.items[item].pauseAfter, overTcp)) {
      pauses[s.EndOf(item)] = *pause;
    } else {
      joined.insert(s.EndOf(item));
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
  for (const size_t at : joined) cuts.erase(at);
  for (auto cut = cuts.begin(); cut != cuts.end();) {
    const bool keepsTheErrorReplyWhole =
        overTcp && form == AnswerForm::kErrorReply && *cut > s.frontLength;
    cut = CutsAnELine(s, *cut) || keepsTheErrorReplyWhole ? cuts.erase(cut) : std::next(cut);
  }
  while (cuts.size() > 7) {
    cuts.erase(std::next(cuts.begin(), Uniform(rng, 0, static_cast<int>(cuts.size()) - 1)));
  }
  milliseconds pausing{0};
  for (const auto& [at, gap] : pauses) {
    cuts.insert(at);
    pausing += gap;
  }
  for (auto cut = cuts.begin(); cut != cuts.end();) {
    cut = BeginsAReadTowardsAnErrorReply(s, cuts, *cut) ? cuts.erase(cut) : std::next(cut);
  }

  // Each receive takes 100 ms of its own in the scripted board.
  milliseconds budget = (overTcp ? milliseconds(1500 - 100 * static_cast<int>(cuts.size() + 1))
                                 : milliseconds(1400)) -
                        pausing;
  budget = std::max(budget, milliseconds{0});
  const auto gapBefore = [&](size_t from) {
    if (const auto pause = pauses.find(from); pause != pauses.end()) return pause->second;
    milliseconds gap{0};
    if (overTcp) {
      gap = milliseconds(OneIn(rng, 3) ? 0 : Uniform(rng, 1, 300));
    } else {
      gap = kPoll * Uniform(rng, forced.count(from) != 0 ? 1 : 0, 3);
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
    std::vector<board_output::Item> front = DrawFront(rng, kind);
    const bool behindACut = !front.empty() && front.back().PausesAfter();
    Bytes answer = command.answer;
    if (form != AnswerForm::kWhole) {
      // Over TCP 'E' and one byte that end a receive are the error reply
      // where a reply begins; behind a reply cut short they may be more of
      // its data, and only their line end tells that they are not.
      answer = DrawEndedAnswer(rng, form, command.command,
                               overTcp && behindACut && form == AnswerForm::kErrorReply);
    } else if (overTcp && OneIn(rng, 3)) {
      // Over TCP the line end may be missing.
      answer.resize(answer.size() - 2);
    }
    const Stream stream(std::move(front), answer);
    std::optional<Rejection> rule = BrokenRule(stream, command.command, overTcp);
    if (!rule && form == AnswerForm::kClaimsTooMuch) {
      rule = BrokenRuleBehindTheHeader(answer, behindACut);
    }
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
