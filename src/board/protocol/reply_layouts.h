// What the bytes at one place prove about a reply, read by layout alone: the
// measures the gathering shares with the search behind the places where the
// bytes may have stopped.
#pragma once

#include <cstdint>

#include "board/protocol/frame.h"

namespace pinwright {

// A serial board ends every reply with CR LF. Over TCP the line end may be
// missing: boards behind some network stacks leave it out.
enum class LineEnd { kRequired, kOptional };

inline constexpr uint32_t kLineEndSize = 2;
inline constexpr uint32_t kEcho = 2;
// An EEPROM read reply: 02 03, two bytes, the count, then the data.
inline constexpr uint32_t kEepromHeader = 6;
// No reply holds more data than fit the buffer after that header.
inline constexpr uint32_t kMostEepromData = kReplyBufferSize - kEepromHeader;

// The command one exchange sent, and how its link ends replies.
struct SentCommand {
  const uint8_t* bytes;
  uint32_t length;
  LineEnd lineEnd;
};

bool IsOpcode(uint8_t byte);
bool IsEepromRead(const uint8_t* head);
// Of an EEPROM read command or its reply's header alike.
uint32_t EepromCount(const uint8_t* head);
// An EEPROM read header whose count no reply can hold.
bool ClaimsMoreThanAnyReply(const uint8_t* head, uint32_t count);
// This read's own opcode, code and address, with a count no reply can hold
// that is not the one asked for.
bool IsOwnOversizedHeader(const SentCommand& sent, const uint8_t* head, uint32_t count);

bool LineEndIn(const uint8_t* bytes, uint32_t count, uint32_t at);
// Where the first CR LF from `from` on ends, or 0.
uint32_t EndOfLine(const uint8_t* bytes, uint32_t count, uint32_t from);

// How the board's error reply stands at `head`: 'E' and one byte, and on a
// serial line CR LF right after them. The two bytes alone are the error
// reply too where nothing follows them: over TCP at the end of what came,
// on a serial line when the bytes stop (`more` false); so is a CR behind
// them whose LF never came. 'E' followed otherwise is a line of the board's
// own.
enum class ErrorReplyForm { kWhole, kOpen, kNone };
ErrorReplyForm ErrorReplyAt(const uint8_t* head, uint32_t count, bool more, LineEnd lineEnd);

// A text reply (a wifi name, the echo of a wifi SSID or password) at `head`
// ends at its 00, with the CR LF right behind it, or at its first CR LF,
// whichever comes first: its size then, 0 before.
uint32_t TextReplySize(const uint8_t* head, uint32_t count);
// The length, CR LF included, that the layout of the reply at `head` fixes
// from its header; 0 where none does. Texts are measured by TextReplySize.
uint32_t LayoutLength(const uint8_t* head, uint32_t count);

// The answer at `head`, `count` bytes on, in its strict form, which alone
// proves it behind other bytes: an EEPROM read's count the one asked for,
// its layout's bytes, then CR LF (over TCP also nothing). `end`: where it
// ends when whole; `body`: its layout's bytes, 0 where none fixes them.
struct StrictMeasure {
  bool whole;
  uint32_t end;
  uint32_t body;
};
StrictMeasure MeasureStrict(const SentCommand& sent, const uint8_t* head, uint32_t count);

}  // namespace pinwright
