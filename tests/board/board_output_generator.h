// What a board may send during one exchange, drawn at random: a front
// (status lines, boot banners, late replies to other commands, EEPROM
// headers no read can have, line noise), then the answer to this command,
// cut into pieces that arrive with gaps. Only fronts whose own bytes tell
// them apart from the answer are kept; the rules are in
// board_output_rules.cpp.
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
  kMixed,
};
inline constexpr size_t kFrontKinds = 9;

const char* FrontKindName(FrontKind kind);

// A command and the board's whole answer to it.
struct StreamCommand {
  const char* name;
  Bytes command;
  Bytes answer;
  std::string text;  // what the answer decodes to
};

// A piece and how long after the one before it (the first: after the
// command went out) it arrives: serial gaps are whole polls of 100 ms.
struct TimedPiece {
  Bytes bytes;
  std::chrono::milliseconds gap{0};
};

struct BoardOutput {
  Bytes front;
  Bytes answer;  // over TCP possibly without its CR LF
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

// Draws until a stream passes every rule; nothing when none did in many
// tries.
std::optional<BoardOutput> DrawBoardOutput(std::mt19937& rng, const StreamCommand& command,
                                           FrontKind kind, bool overTcp,
                                           RejectionCounts& rejections);

// "04 01 0D 0A"
std::string Hex(const Bytes& bytes);

}  // namespace pinwright::test
