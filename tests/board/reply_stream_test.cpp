// Thousands of drawn board outputs: whatever the board sent in front of the
// answer (status lines, boot banners, late replies whole, without their line
// end, in pieces or cut short, EEPROM headers no read can have, noise), and
// however the bytes came in pieces and gaps, the answer is taken: the
// board's value, the command sent once, before the time of a resend.
//
// The seeds are fixed. PINWRIGHT_STREAM_SEED and PINWRIGHT_STREAM_SAMPLES
// (per link) draw others, or more; PINWRIGHT_STREAM_FAILURES sets how many
// failures are shown before the run stops.
#include <array>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board_output_generator.h"
#include "reply_exchange_fixture.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::BoardOutput;
using test::Bytes;
using test::FrontKind;
using test::Hex;
using test::StreamCommand;
using test::TimedPiece;

StreamCommand FromCase(const test::Case& c) {
  return {c.name, c.command, test::ReplyTo(c), c.answer};
}

const StreamCommand kCommands[] = {FromCase(test::kFirmwareQuery), FromCase(test::kLcdEnabledSet),
                                   FromCase(test::kOutputWrite)};

constexpr uint32_t kDefaultSeed = 24024;
constexpr long kDefaultSamples = 3000;
constexpr long kDefaultFailuresShown = 5;

long FromEnvironment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  return *end == '\0' && number >= 0 ? number : fallback;
}

// What one exchange gave.
struct Outcome {
  int32_t code;
  std::string result;
  size_t sends;
  milliseconds at;
};

class ReplyStream : public test::ReplyExchange {
 protected:
  // Serial: a piece reaches the board's side its gap's worth of polls after
  // the one before. TCP: a piece is what one receive brings, its gap after
  // the receive began.
  Outcome Exchange(const StreamCommand& c, const std::vector<TimedPiece>& pieces) {
    NewBoard();
    int poll = transport_->reads + 1;
    for (const TimedPiece& piece : pieces) {
      if (OverTcp()) {
        transport_->receives.push_back({kNoError, piece.bytes, piece.gap});
        continue;
      }
      poll += static_cast<int>(piece.gap / milliseconds(100));
      Bytes& arriving = transport_->arrivals[poll];
      arriving.insert(arriving.end(), piece.bytes.begin(), piece.bytes.end());
    }
    Connection& link = OverTcp() ? manager_->FindConnection(kTcpBoard) : serialBoard_;
    std::string result;
    const int32_t code = manager_->Transact(
        link, c.command.data(), static_cast<uint32_t>(c.command.size()), result, kTypeOfDataNumber);
    return {code, result, CommandsSent(), clock_.now};
  }

  // Serial: after 21 empty-handed polls; TCP: when a 5 s gathering ends.
  milliseconds ResendTime() const { return OverTcp() ? milliseconds(5000) : milliseconds(2200); }

  std::string Describe(uint32_t seed, long sample, const StreamCommand& c, FrontKind kind,
                       const BoardOutput& output, const Outcome& got) const {
    std::ostringstream text;
    text << "seed " << seed << ", sample " << sample << ", " << (OverTcp() ? "tcp" : "serial")
         << ", " << c.name << ", front: " << test::FrontKindName(kind) << "\n  got code "
         << got.code << " \"" << got.result << "\", sent " << got.sends << "x, at "
         << got.at.count() << " ms; want 0 \"" << c.text << "\", sent 1x, before "
         << ResendTime().count() << " ms\n  front  " << Hex(output.front) << "\n  answer "
         << Hex(output.answer) << "\n  pieces";
    for (const TimedPiece& piece : output.pieces) {
      text << "\n    +" << (OverTcp() ? piece.gap.count() : piece.gap / milliseconds(100))
           << (OverTcp() ? " ms  " : " polls  ") << Hex(piece.bytes);
    }
    return text.str();
  }
};

TEST_P(ReplyStream, WhateverStandsInFrontTheAnswerIsTakenForOneCommand) {
  const auto seed = static_cast<uint32_t>(FromEnvironment("PINWRIGHT_STREAM_SEED", kDefaultSeed));
  const long samples = FromEnvironment("PINWRIGHT_STREAM_SAMPLES", kDefaultSamples);
  const long failuresShown = FromEnvironment("PINWRIGHT_STREAM_FAILURES", kDefaultFailuresShown);
  std::cout << "[ stream   ] seed " << seed << ", " << samples << " samples over "
            << (OverTcp() ? "tcp" : "serial") << std::endl;

  std::array<long, test::kFrontKinds> drawn{};
  std::array<long, test::kFrontKinds> failed{};
  test::RejectionCounts rejections{};
  long failures = 0;
  for (long sample = 0; sample < samples && failures < failuresShown; ++sample) {
    // Every command before every kind of front, in turn; each sample from
    // its own seed, so that one can be drawn again alone.
    const StreamCommand& c = kCommands[sample % std::size(kCommands)];
    const auto kind = static_cast<FrontKind>((sample / std::size(kCommands)) % test::kFrontKinds);
    std::seed_seq sequence{seed, static_cast<uint32_t>(sample)};
    std::mt19937 rng(sequence);
    const std::optional<BoardOutput> output =
        test::DrawBoardOutput(rng, c, kind, OverTcp(), rejections);
    ASSERT_TRUE(output) << "no stream passed the rules: " << test::FrontKindName(kind);
    ++drawn[static_cast<size_t>(kind)];

    const Outcome got = Exchange(c, output->pieces);
    if (got.code == kNoError && got.result == c.text && got.sends == 1 && got.at < ResendTime()) {
      continue;
    }
    ++failed[static_cast<size_t>(kind)];
    ++failures;
    ADD_FAILURE() << Describe(seed, sample, c, kind, *output, got);
  }

  if (failures == 0) return;
  std::cout << "[ stream   ] failed / drawn per front kind:";
  for (size_t kind = 0; kind < test::kFrontKinds; ++kind) {
    std::cout << "\n    " << test::FrontKindName(static_cast<FrontKind>(kind)) << ": "
              << failed[kind] << " / " << drawn[kind];
  }
  std::cout << "\n[ stream   ] streams drawn again, by rule:";
  for (size_t rule = 0; rule < test::kRejections; ++rule) {
    std::cout << "\n    " << test::RejectionName(static_cast<test::Rejection>(rule)) << ": "
              << rejections[rule];
  }
  std::cout << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Links, ReplyStream, ::testing::Bool(), test::LinkName);

}  // namespace
}  // namespace pinwright
