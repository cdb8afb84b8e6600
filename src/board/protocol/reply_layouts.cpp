/*
 * Reads reply bytes by their layout alone: opcode and EEPROM-header tests, the CR LF search, the
 * board's error-reply form, a text reply's size, and the strict measure of a reply against the
 * command sent. LayoutLength and MeasureStrict copy the bytes into a local ReplyBuffer so the
 * length functions can be asked about a partial reply found at any offset.
 */
#include "board/protocol/reply_layouts.h"

#include <algorithm>

#include "board/protocol/read.h"

namespace pinwright {

bool IsOpcode(uint8_t byte) { return byte >= kOpcodeRead && byte <= kOpcodeReboot; }

bool IsEepromRead(const uint8_t* head) { return head[0] == kOpcodeRead && head[1] == kReadEeprom; }

// The count is bytes 4 and 5, high byte first: 01 00 gives 256.
uint32_t EepromCount(const uint8_t* head) { return head[4] * 256U + head[5]; }

bool ClaimsMoreThanAnyReply(const uint8_t* head, uint32_t count) {
  return IsEepromRead(head) && count >= kEepromHeader && EepromCount(head) > kMostEepromData;
}

bool IsOwnOversizedHeader(const SentCommand& sent, const uint8_t* head, uint32_t count) {
  const uint8_t* const command = sent.bytes;
  // Opcode, code and both address bytes equal the command's, yet the count differs, so the header
  // looks like this read's reply but no reply could hold it.
  return IsEepromRead(command) && ClaimsMoreThanAnyReply(head, count) &&
         std::equal(head, head + 4, command) && EepromCount(head) != EepromCount(command);
}

bool LineEndIn(const uint8_t* bytes, uint32_t count, uint32_t at) {
  return at + 1 < count && bytes[at] == 0x0D && bytes[at + 1] == 0x0A;
}

uint32_t EndOfLine(const uint8_t* bytes, uint32_t count, uint32_t from) {
  for (uint32_t at = from; at + 1 < count; ++at) {
    // The answer is the index just past LF, at least 2, so 0 cannot be mistaken for a found line
    // end.
    if (LineEndIn(bytes, count, at)) return at + kLineEndSize;
  }
  return 0;
}

ErrorReplyForm ErrorReplyAt(const uint8_t* head, uint32_t count, bool more, LineEnd lineEnd) {
  if (count < kEcho) return ErrorReplyForm::kOpen;
  if (count == kEcho) {
    // Exactly 'E' and its byte: over TCP, or on a serial line once no more bytes come, that is the
    // whole reply; a serial line with more to come waits for CR LF.
    return lineEnd == LineEnd::kOptional || !more ? ErrorReplyForm::kWhole : ErrorReplyForm::kOpen;
  }
  if (head[kEcho] != 0x0D) return ErrorReplyForm::kNone;
  if (count == kEcho + 1) return more ? ErrorReplyForm::kOpen : ErrorReplyForm::kWhole;
  return head[kEcho + 1] == 0x0A ? ErrorReplyForm::kWhole : ErrorReplyForm::kNone;
}

uint32_t TextReplySize(const uint8_t* head, uint32_t count) {
  const uint32_t text = TextReplyStart(head[0], head[1]);
  for (uint32_t at = kEcho; at < count; ++at) {
    // A 00 before the text's start does not end it; with the text starting by 5, a 00 at 5
    // followed by CR LF gives 8, without them 6.
    if (at >= text && head[at] == 0x00) {
      return LineEndIn(head, count, at + 1) ? at + 1 + kLineEndSize : at + 1;
    }
    if (LineEndIn(head, count, at)) return at + kLineEndSize;
  }
  return 0;
}

uint32_t LayoutLength(const uint8_t* head, uint32_t count) {
  // Only its header is read.
  ReplyBuffer probe;
  const uint32_t kept = std::min(count, kEepromHeader);
  std::copy(head, head + kept, probe.begin());
  return OwnReplyLength(Reply{probe, kept});
}

StrictMeasure MeasureStrict(const SentCommand& sent, const uint8_t* head, uint32_t count) {
  const StrictMeasure none{false, 0, 0};
  const uint8_t* const command = sent.bytes;
  if (count < kEcho || head[0] != command[0] || head[1] != command[1]) return none;
  if (IsEepromRead(command) &&
      (count < kEepromHeader || EepromCount(head) != EepromCount(command))) {
    return none;
  }
  // Only its first `count` bytes are ever read.
  ReplyBuffer probe;
  count = std::min(count, kReplyBufferSize);
  std::copy(head, head + count, probe.begin());
  const uint32_t full = ExpectedReplyLength(command, sent.length, Reply{probe, count});
  // With no fixed length, whole only where its CR LF ends what came.
  if (full == 0) {
    return count >= 3 && LineEndIn(head, count, count - 2) ? StrictMeasure{true, count, 0} : none;
  }
  const uint32_t body = full - kLineEndSize;
  // For a five-byte layout, CR LF at 3 and 4 gives end 5 and body 3; over TCP, exactly three bytes
  // give end 3.
  if (LineEndIn(head, count, body)) return {true, full, body};
  if (sent.lineEnd == LineEnd::kOptional && count == body) return {true, count, body};
  return none;
}

}  // namespace pinwright
