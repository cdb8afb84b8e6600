// The reply of one exchange as it comes in: a board behind a slow link, or a
// long reply, reaches the computer in pieces, and each piece is added after
// the ones before it until the reply is as long as its layout says.
#pragma once

#include <cstdint>

#include "board/protocol/frame.h"

namespace pinwright {

// A serial board ends every reply with CR LF. Over TCP the line end may be
// missing: boards behind some network stacks leave it out.
enum class LineEnd { kRequired, kOptional };

class GatheredReply {
 public:
  // Where the next piece goes, and how many bytes still fit.
  uint8_t* end() { return bytes_.data() + count_; }
  uint32_t room() const { return kReplyBufferSize - count_; }
  void Added(uint32_t count) { count_ += count < room() ? count : room(); }
  // Set aside what was gathered: the next piece starts a new reply.
  void Restart() { count_ = 0; }
  // Drops what stands in front of this command's answer: a byte that no
  // reply begins with is line noise and goes alone; a line that begins like
  // a reply to another command goes whole, through its CR LF, since a late
  // reply's data may hold any bytes, this command's two included.
  void SetAsideOtherReplies(const uint8_t* command);

  uint32_t count() const { return count_; }
  // At least 3 bytes, the last two CR LF.
  bool Whole() const {
    return count_ >= 3 && bytes_[count_ - 2] == 0x0D && bytes_[count_ - 1] == 0x0A;
  }
  // Needs no more bytes (`length` bytes of `command` sent): as long as its
  // layout fixes, so that data holding 0D 0A do not end it early, and on a
  // serial line ended by CR LF. A reply without a fixed length ends at CR LF.
  // The board's error reply has no layout. A full buffer takes no more.
  bool Complete(const uint8_t* command, uint32_t length, LineEnd lineEnd) const;
  // Over TCP, a begun answer whose end its bytes do not tell: one without a
  // fixed length and no CR LF yet, or one that holds just its layout's bytes
  // and ends in 0D 0A, which may be a short reply's line end. It has ended
  // when no further byte follows within a short quiet time.
  bool AwaitsQuiet(const uint8_t* command, uint32_t length) const;
  // Once it has ended: an answer with fewer bytes than its layout fixes, or
  // whose line end stands where its data should be. Nothing of it may be
  // decoded.
  bool Short(const uint8_t* command, uint32_t length, LineEnd lineEnd) const;

  // Its first two bytes repeat the command's: the answer to it has begun.
  bool Answers(const uint8_t* command) const {
    return count_ >= 2 && bytes_[0] == command[0] && bytes_[1] == command[1];
  }
  bool IsErrorReply() const { return count_ >= 1 && bytes_[0] == kErrorReply; }

  Reply reply() const { return Reply{bytes_, count_}; }

 private:
  // The bytes before the line end that the layout fixes, or 0.
  uint32_t Body(const uint8_t* command, uint32_t length) const;
  // Holds exactly `body` bytes, the last two 0D 0A.
  bool EndsInLineEndAt(uint32_t body) const;

  // Zero-filled: no command starts with 00.
  ReplyBuffer bytes_{};
  uint32_t count_ = 0;
};

}  // namespace pinwright
