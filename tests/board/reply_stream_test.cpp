// Thousands of drawn board outputs: whatever the board sent in front of the
// answer (status lines, boot banners, late replies whole, without their line
// end, in pieces, cut short, cut anywhere and then paused for 0 to 400 ms,
// EEPROM headers no read can have, noise), and however the bytes came in
// pieces and gaps, the answer is taken: the board's value, the command sent
// once, before the time of a resend. An answer that begins a read (a serial
// poll, a TCP receive) is taken by the time the bytes are seen to stop after
// it. Where the answer's first bytes came in the same read as the last bytes
// of a reply cut short, the bytes cannot tell whether they filled that reply:
// there no wrong value is reported as success, the command goes out once
// before the time of a resend, and the exchange ends. An answer that has
// plainly ended badly (the board's error reply, a header of this read that
// claims more than any reply holds), also behind a reply cut short and a
// stop, is refused as soon as the bytes stop.
//
// On a serial line each stream also runs through the reference exchange,
// which judges every read alone: where it gives the value with one send, so
// does the exchange, no later than one poll after it.
//
// The seeds are fixed. PINWRIGHT_STREAM_SEED and PINWRIGHT_STREAM_SAMPLES
// (per link) draw others, or more; PINWRIGHT_STREAM_FAILURES sets how many
// failures are shown before the run stops.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board_output_generator.h"
#include "reference_serial_exchange.h"
#include "reply_exchange_fixture.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::AnswerForm;
using test::BoardOutput;
using test::Bytes;
using test::FrontKind;
using test::Hex;
using test::ReferenceEnd;
using test::StreamCommand;
using test::TimedPiece;

StreamCommand FromCase(const test::Case& c) {
  return {c.name, c.command, test::ReplyTo(c), c.answer};
}

const StreamCommand kEepromRead = {
    "eeprom read of 4 at 0",
    {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x0D, 0x0A},
    {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x07, 0x0D, 0x0A},
    "7"};
const StreamCommand kCommands[] = {FromCase(test::kFirmwareQuery), FromCase(test::kLcdEnabledSet),
                                   FromCase(test::kOutputWrite), kEepromRead};

constexpr uint32_t kDefaultSeed = 24024;
constexpr long kDefaultSamples = 4800;
constexpr long kDefaultFailuresShown = 5;
constexpr milliseconds kPoll{100};
// Over TCP: the quiet receive that tells where bytes stopped.
constexpr milliseconds kQuiet{100};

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
  size_t sendsBeforeResend;  // before the time of a resend
  milliseconds at;
  milliseconds lastByte;  // when the board's last byte was taken in
  // The answer's first byte is the first that a read brought.
  bool answerBeginsARead;
};

// The serial poll each piece reaches the port before: poll 1 is the first
// after the command went out.
std::map<int, Bytes> SerialArrivals(const std::vector<TimedPiece>& pieces) {
  std::map<int, Bytes> arrivals;
  int poll = 1;
  for (const TimedPiece& piece : pieces) {
    poll += static_cast<int>(piece.gap / kPoll);
    Bytes& arriving = arrivals[poll];
    arriving.insert(arriving.end(), piece.bytes.begin(), piece.bytes.end());
  }
  return arrivals;
}

// The poll that brings the answer's first byte.
int AnswerPoll(const BoardOutput& output) {
  size_t seen = 0;
  int poll = 1;
  for (const TimedPiece& piece : output.pieces) {
    poll += static_cast<int>(piece.gap / kPoll);
    seen += piece.bytes.size();
    if (seen > output.front.size()) break;
  }
  return poll;
}

class ReplyStream : public test::ReplyExchange {
 protected:
  // Serial: a piece reaches the board's side its gap's worth of polls after
  // the one before. TCP: a piece is what one receive brings, its gap after
  // the receive began.
  Outcome Exchange(const StreamCommand& c, const BoardOutput& output) {
    NewBoard();
    if (OverTcp()) {
      for (const TimedPiece& piece : output.pieces) {
        transport_->receives.push_back({kNoError, piece.bytes, piece.gap});
      }
    } else {
      transport_->arrivals = SerialArrivals(output.pieces);
    }
    Connection& link = OverTcp() ? manager_->FindConnection(kTcpBoard) : serialBoard_;
    std::string result;
    const int32_t code = manager_->Transact(
        link, c.command.data(), static_cast<uint32_t>(c.command.size()), result, kTypeOfDataNumber);
    const milliseconds lastByte =
        transport_->broughtBytesAt.empty() ? milliseconds{0} : transport_->broughtBytesAt.back();
    const auto early = std::count_if(transport_->sentAt.begin(), transport_->sentAt.end(),
                                     [&](milliseconds at) { return at < ResendTime(); });
    return {code,       result,   CommandsSent(),           static_cast<size_t>(early),
            clock_.now, lastByte, AnswerBeginsARead(output)};
  }

  // As the exchange's reads brought the bytes, where they brought the
  // answer's first byte; else as the pieces were drawn (a read may bring
  // less than reached the port, when the reply buffer has less room).
  bool AnswerBeginsARead(const BoardOutput& output) const {
    const size_t front = output.front.size();
    const std::vector<size_t>& from = transport_->broughtAfter;
    if (transport_->brought > front) return std::binary_search(from.begin(), from.end(), front);
    std::vector<Bytes> reads;
    if (OverTcp()) {
      for (const TimedPiece& piece : output.pieces) reads.push_back(piece.bytes);
    } else {
      for (const auto& [poll, bytes] : SerialArrivals(output.pieces)) reads.push_back(bytes);
    }
    size_t at = 0;
    for (const Bytes& read : reads) {
      if (at == front) return true;
      at += read.size();
    }
    return false;
  }

  // Serial: after 21 empty-handed polls; TCP: when a 5 s gathering ends.
  milliseconds ResendTime() const { return OverTcp() ? milliseconds(5000) : milliseconds(2200); }
  // A stop: a serial poll that brings nothing, or the quiet receive.
  milliseconds OneStop() const { return OverTcp() ? kQuiet : kPoll; }
  // How long an exchange with a board that never answers lasts: the resend
  // and the waits after it; over TCP three bounded gatherings and a
  // reconnect.
  milliseconds LongestExchange() const {
    return OverTcp() ? milliseconds(16000) : milliseconds(7500);
  }

  // What the exchange owed the drawn stream and did not give; empty when it
  // gave it.
  std::string Owed(const StreamCommand& c, FrontKind kind, const BoardOutput& output,
                   const Outcome& got) const {
    std::ostringstream want;
    if (output.form == AnswerForm::kWhole) {
      if (kind == FrontKind::kLateReplyCutThenPause && !got.answerBeginsARead) {
        return OwedWhereTheBytesCannotTell(c, got);
      }
      // An answer that begins a read, at the end of the stream, is taken by
      // the time the bytes are seen to stop after its last byte, whatever
      // stands in front of it.
      const milliseconds by =
          got.answerBeginsARead ? std::min(ResendTime() - milliseconds(1), got.lastByte + OneStop())
                                : ResendTime() - milliseconds(1);
      if (got.code == kNoError && got.result == c.text && got.sends == 1 && got.at <= by) return {};
      want << "0 \"" << c.text << "\", sent 1x, by " << by.count() << " ms";
      return want.str();
    }
    // Over TCP the error reply that ends a receive keeps its one resend, and
    // the resend's gathering waits its receive bound for an answer.
    const bool resends = OverTcp() && output.form == AnswerForm::kErrorReply;
    const size_t sends = resends ? 2 : 1;
    const milliseconds by =
        got.lastByte + OneStop() +
        (resends ? milliseconds(100) + transport_->ReceiveBound() : milliseconds{0});
    // The code alone: bytes after a header that claims too much may form a
    // reply and then the error reply, which refuse the command as well.
    if (got.code == kInvalidResponse && got.sends <= sends && got.at <= by) return {};
    want << kInvalidResponse << ", sent " << (resends ? "at most 2x" : "1x") << ", by "
         << by.count() << " ms";
    return want.str();
  }

  // The answer's first bytes came in the same read as the last bytes of a
  // reply cut short: they may have filled it, as far as the bytes tell.
  std::string OwedWhereTheBytesCannotTell(const StreamCommand& c, const Outcome& got) const {
    const bool wrongValue = got.code == kNoError && got.result != c.text;
    if (!wrongValue && got.sendsBeforeResend <= 1 && got.at <= LongestExchange()) return {};
    std::ostringstream want;
    want << "no value but \"" << c.text << "\" as success, sent 1x before " << ResendTime().count()
         << " ms, an end by " << LongestExchange().count() << " ms";
    return want.str();
  }

  // What the reference gives, where it gives the value with one send, or
  // ends at once on an answer that has plainly ended: what the exchange then
  // owes, and by when. Nothing where the reference claims neither.
  struct ReferenceClaim {
    bool value;
    milliseconds by;
  };
  static std::optional<ReferenceClaim> ClaimOf(const BoardOutput& output, const ReferenceEnd& ref) {
    if (ref.sends != 1) return std::nullopt;
    if (output.form == AnswerForm::kWhole) {
      if (ref.why != ReferenceEnd::Why::kAnswers || ref.code != kNoError ||
          ref.read != output.answer) {
        return std::nullopt;
      }
      return ReferenceClaim{true, (ref.poll + 1) * kPoll};
    }
    if (ref.why == ReferenceEnd::Why::kWaitsRanOut || ref.poll < AnswerPoll(output)) {
      return std::nullopt;
    }
    // The reference judges the read that brings 'E', or the header, alone;
    // the bytes cannot tell that an answer has ended before its last byte is
    // in and they stop.
    const int lastPoll = SerialArrivals(output.pieces).rbegin()->first;
    return ReferenceClaim{false, (std::max(ref.poll, lastPoll) + 1) * kPoll};
  }
  static std::string OwedByTheReference(const StreamCommand& c, const ReferenceClaim& claim,
                                        const ReferenceEnd& ref, const Outcome& got) {
    std::ostringstream want;
    want << "as the reference, which ended at poll " << ref.poll << " with " << ref.code << ": ";
    if (claim.value) {
      if (got.code == kNoError && got.result == c.text && got.sends == 1 && got.at <= claim.by) {
        return {};
      }
      want << "0 \"" << c.text << "\"";
    } else {
      // Its -8 for an 'E' read without CR LF names a port that cannot be
      // opened: the exchange answers the sound -22.
      if (got.code == kInvalidResponse && got.sends == 1 && got.at <= claim.by) return {};
      want << kInvalidResponse;
    }
    want << ", sent 1x, by " << claim.by.count() << " ms";
    return want.str();
  }

  std::string Describe(uint32_t seed, long sample, const StreamCommand& c, FrontKind kind,
                       const BoardOutput& output, const Outcome& got,
                       const std::string& want) const {
    std::ostringstream text;
    text << "seed " << seed << ", sample " << sample << ", " << (OverTcp() ? "tcp" : "serial")
         << ", " << c.name << ", front: " << test::FrontKindName(kind) << "\n  got code "
         << got.code << " \"" << got.result << "\", sent " << got.sends << "x ("
         << got.sendsBeforeResend << "x before the resend time), at " << got.at.count()
         << " ms (last byte at " << got.lastByte.count() << " ms); want " << want << "\n  front  "
         << Hex(output.front) << "\n  answer " << Hex(output.answer)
         << (got.answerBeginsARead ? ", begins a read" : ", in the same read as the front's end")
         << "\n  pieces";
    for (const TimedPiece& piece : output.pieces) {
      text << "\n    +" << (OverTcp() ? piece.gap.count() : piece.gap / kPoll)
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
  std::array<long, test::kFrontKinds> referenceClaims{};
  std::array<long, test::kFrontKinds> referenceDiffers{};
  // Behind a reply cut then paused: how often the answer came in the same
  // read as the cut reply's end, and how often it began one of its own.
  std::array<long, 2> answerReads{};
  test::RejectionCounts rejections{};
  long failures = 0;
  for (long sample = 0; sample < samples && failures < failuresShown; ++sample) {
    // Every command before every kind of front, in turn; each sample from
    // its own seed, so that one can be drawn again alone.
    const auto kind = static_cast<FrontKind>((sample / std::size(kCommands)) % test::kFrontKinds);
    const StreamCommand* c = &kCommands[sample % std::size(kCommands)];
    for (size_t next = 1; !test::KindFits(kind, *c); ++next) {
      c = &kCommands[(sample + next) % std::size(kCommands)];
    }
    std::seed_seq sequence{seed, static_cast<uint32_t>(sample)};
    std::mt19937 rng(sequence);
    const std::optional<BoardOutput> output =
        test::DrawBoardOutput(rng, *c, kind, OverTcp(), rejections);
    ASSERT_TRUE(output) << "no stream passed the rules: " << test::FrontKindName(kind);
    const auto k = static_cast<size_t>(kind);
    ++drawn[k];

    const Outcome got = Exchange(*c, *output);
    if (kind == FrontKind::kLateReplyCutThenPause) ++answerReads[got.answerBeginsARead ? 1 : 0];
    std::vector<std::string> owed;
    if (std::string want = Owed(*c, kind, *output, got); !want.empty()) {
      ++failed[k];
      owed.push_back(want);
    }
    if (!OverTcp()) {
      const ReferenceEnd ref =
          test::RunReferenceSerialExchange(c->command, SerialArrivals(output->pieces));
      if (const std::optional<ReferenceClaim> claim = ClaimOf(*output, ref)) {
        ++referenceClaims[k];
        if (std::string want = OwedByTheReference(*c, *claim, ref, got); !want.empty()) {
          ++referenceDiffers[k];
          owed.push_back(want);
        }
      }
    }
    if (owed.empty()) continue;
    ++failures;
    std::string wants = owed.front();
    for (size_t n = 1; n < owed.size(); ++n) wants += "; and " + owed[n];
    ADD_FAILURE() << Describe(seed, sample, *c, kind, *output, got, wants);
  }

  // Both fall out of every few dozen draws: a generator that lost one would
  // test a pause no longer.
  const long paused = drawn[static_cast<size_t>(FrontKind::kLateReplyCutThenPause)];
  if (paused >= 100) {
    EXPECT_GT(answerReads[0], 0) << "no answer in the same read as a cut reply's end";
    EXPECT_GT(answerReads[1], 0) << "no answer in a read of its own behind a cut reply";
  }
  if (failures == 0) return;
  std::cout << "[ stream   ] behind a reply cut then paused, the answer in the same read: "
            << answerReads[0] << ", in one of its own: " << answerReads[1] << std::endl;
  std::cout << "[ stream   ] failed / drawn per front kind"
            << (OverTcp() ? "" : " (the reference: differs / claims)") << ":";
  for (size_t kind = 0; kind < test::kFrontKinds; ++kind) {
    std::cout << "\n    " << test::FrontKindName(static_cast<FrontKind>(kind)) << ": "
              << failed[kind] << " / " << drawn[kind];
    if (!OverTcp())
      std::cout << " (" << referenceDiffers[kind] << " / " << referenceClaims[kind] << ")";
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
