// The reply of one exchange as it comes in: a board behind a slow link, or a
// long reply, reaches the computer in pieces, and each piece is added after
// the ones before it. What the board sends is cut into replies by the layouts
// of the reply frame and its family, never by where a line seems to end: a
// CR LF inside data is data.
#pragma once

#include <cstdint>

#include "board/protocol/frame.h"

namespace pinwright {

// A serial board ends every reply with CR LF. Over TCP the line end may be
// missing: boards behind some network stacks leave it out.
enum class LineEnd { kRequired, kOptional };

// Whether more may still come in this gathering: no (kCut: the waits or the
// buffer ran out) or, over TCP, no byte followed within the quiet time.
enum class Ending { kOpen, kQuiet, kCut };

enum class ReplyState {
  kGathering,    // more bytes are needed
  kAwaitsQuiet,  // TCP: its bytes do not tell whether more belong to it
  kWhole,        // ends where Judge found; what follows is a leftover
  kShort,        // ended shorter than its layout: nothing of it may be decoded
};

class GatheredReply {
 public:
  // Where the next piece goes, and how many bytes still fit.
  uint8_t* end() { return bytes_.data() + count_; }
  uint32_t room() const { return kReplyBufferSize - count_; }
  void Added(uint32_t count) { count_ += count < room() ? count : room(); }
  // Set aside what was gathered: the next piece starts a new reply.
  void Restart();
  // Drops what stands in front of this command's answer: a reply to another
  // command, by its own layout (through its CR LF when one follows), and
  // byte by byte whatever no reply begins with. The board's error reply
  // counts only where a reply can begin: first in the exchange, or after a
  // line end or a reply set aside; an 'E' inside a status line is noise.
  void SetAsideOtherReplies(const uint8_t* command);

  // At least 3 bytes, the last two CR LF: the last piece ended a line.
  bool Whole() const {
    return count_ >= 3 && bytes_[count_ - 2] == 0x0D && bytes_[count_ - 1] == 0x0A;
  }
  // Its first two bytes repeat the command's: the answer to it has begun.
  bool Answers(const uint8_t* command) const {
    return count_ >= 2 && bytes_[0] == command[0] && bytes_[1] == command[1];
  }
  bool IsErrorReply() const { return count_ >= 1 && bytes_[0] == kErrorReply; }

  // Where this command's answer (`length` bytes of `command` sent) stands,
  // given how the gathering has ended. A kWhole answer fixes how far
  // reply() goes.
  ReplyState Judge(const uint8_t* command, uint32_t length, LineEnd lineEnd, Ending ending);

  // The reply as far as it goes: up to its extent once it is whole.
  Reply reply() const { return Reply{bytes_, extent_ != 0 ? extent_ : count_}; }

 private:
  // `more`: bytes may still come in this gathering.
  ReplyState JudgeSerial(uint32_t body, bool atLeast, bool more);
  ReplyState JudgeTcp(uint32_t body, Ending ending, bool more);
  ReplyState WholeAt(uint32_t extent);
  bool LineEndAt(uint32_t at) const {
    return at + 1 < count_ && bytes_[at] == 0x0D && bytes_[at + 1] == 0x0A;
  }
  // Where the first CR LF from `from` on ends, or 0.
  uint32_t EndOfLineFrom(uint32_t from) const;
  // Drops the first `count` bytes; `atReplyStart` tells what may follow.
  void Drop(uint32_t count, bool atReplyStart);
  // A reply to another command at the front: how many bytes it takes, 0
  // while they are not all in.
  uint32_t ForeignReplySize() const;

  // Zero-filled: no command starts with 00.
  ReplyBuffer bytes_{};
  uint32_t count_ = 0;
  uint32_t extent_ = 0;
  bool atReplyStart_ = true;
  // The last byte skipped as noise: a CR before an LF ends a line.
  uint8_t lastSkipped_ = 0;
};

}  // namespace pinwright
