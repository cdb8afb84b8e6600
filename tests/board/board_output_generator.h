// What a board may send during one exchange, drawn at random: a front
// (status lines, boot banners, late replies to other commands, EEPROM
// headers no read can have, line noise), then the answer to this command,
// cut into pieces that arrive with gaps. Only fronts whose own bytes tell
// them apart from the answer are kept; the rules are in
// board_output_rules.cpp. Some kinds draw an answer that has plainly ended
// badly instead: the board's error reply, or a header of this very read that
// claims more than any reply holds.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fakes.h"

namespace pinwright::test {

enum class FrontKind : uint8_t {
  kStatusLines,
  kBootBanner,
  kWholeLateReply,
  kLateReplyWithoutLineEnd,
  kLateReplyInPieces,
  kLateReplyCutShort,
  kOversizedEepromHeader,
  kRandomBinary,
  // Two to five items of the kinds above.
  kMixed,
  // A late reply of any family cut at any byte, then the bytes pause for
  // 0 to 400 ms before the answer comes: in the same read as the cut reply's
  // last bytes, or in one of its own.
  kLateReplyCutThenPause,
  // Behind a front that is set aside whole, perhaps ending in a reply cut
  // short and a stop, an answer that has plainly ended.
  kErrorReplyAnswer,
  kHeaderClaimingTooMuch,  // an EEPROM read's only
};
inline constexpr size_t kFrontKinds = 12;

const char* FrontKindName(FrontKind kind);

// A command and the board's whole answer to it.
struct StreamCommand {
  const char* name;
  Bytes command;
  Bytes answer;
  std::string text;  // what the answer decodes to
};

// A piece and how long after the one before it (the first: after the
// command went out) it arrives: serial gaps are whole polls of 100 ms, and a
// serial piece is what reaches the port before one poll.
struct TimedPiece {
  Bytes bytes;
  std::chrono::milliseconds gap{0};
};

// How the drawn answer stands at the end of the stream.
enum class AnswerForm : uint8_t {
  kWhole,
  // 'E' and one byte, with or without CR LF: the board refused the command.
  kErrorReply,
  // This read's opcode, code and address with a count above the longest
  // reply, a few bytes, perhaps CR LF: a reply no board sends whole.
  kClaimsTooMuch,
};

struct BoardOutput {
  Bytes front;
  Bytes answer;  // over TCP possibly without its CR LF
  AnswerForm form = AnswerForm::kWhole;
  std::vector<TimedPiece> pieces;
};

// Why drawn streams were thrown away, by rule.
enum class Rejection : uint8_t {
  kHoldsTheCommandsHead,
  kStrayReplyStart,
  kErrorReplyAtAReplyStart,
  kFillableClaim,
  kOpenEndedReply,
  kSerialReplyEndingInItsData,
};
inline constexpr size_t kRejections = 6;
const char* RejectionName(Rejection rule);
using RejectionCounts = std::array<size_t, kRejections>;

// Whether the kind draws streams for this command: the header claiming too
// much belongs to an EEPROM read, and EEPROM headers in front of one would
// begin with its own bytes.
bool KindFits(FrontKind kind, const StreamCommand& command);

// Draws until a stream passes every rule; nothing when none did in many
// tries.
std::optional<BoardOutput> DrawBoardOutput(std::mt19937& rng, const StreamCommand& command,
                                           FrontKind kind, bool overTcp,
                                           RejectionCounts& rejections);

// "04 01 0D 0A"
std::string Hex(const Bytes& bytes);

}  // namespace pinwright::test
