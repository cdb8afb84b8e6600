// The reply of one exchange as it comes in: a board behind a slow link, or a
// long reply, reaches the computer in pieces, and each piece is added after
// the ones before it until the reply has ended and is as long as its layout
// says.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/protocol/frame.h"

namespace pinwright {

class GatheredReply {
 public:
  // Where the next piece goes, and how many bytes still fit.
  uint8_t* end() { return bytes_.data() + count_; }
  uint32_t room() const { return kReplyBufferSize - count_; }
  void Added(uint32_t count) { count_ += count < room() ? count : room(); }
  // Set aside what was gathered: the next piece starts a new reply.
  void Restart() { count_ = 0; }
  // Sets aside each line in front that is neither this command's answer nor
  // the board's error reply: a reply to something else, or the tail of a
  // late one. What follows its CR LF starts the reply again.
  void SetAsideOtherReplies(const uint8_t* command);

  uint32_t count() const { return count_; }
  // At least 3 bytes, the last two CR LF.
  bool Whole() const {
    return count_ >= 3 && bytes_[count_ - 2] == 0x0D && bytes_[count_ - 1] == 0x0A;
  }
  // Whole, and as long as its layout fixes (`length` bytes of `command`
  // sent): data that hold 0D 0A do not end it early. The board's error reply
  // has no layout. A full buffer takes no more.
  bool Complete(const uint8_t* command, uint32_t length) const {
    if (!Whole()) return false;
    if (IsErrorReply() || room() == 0) return true;
    return count_ >= ExpectedReplyLength(command, length, reply());
  }
  // Its first two bytes repeat the command's: the answer to it has begun.
  bool Answers(const uint8_t* command) const {
    return count_ >= 2 && bytes_[0] == command[0] && bytes_[1] == command[1];
  }
  bool IsErrorReply() const { return count_ >= 1 && bytes_[0] == kErrorReply; }

  Reply reply() const { return Reply{bytes_, count_}; }

 private:
  // Zero-filled: no command starts with 00.
  ReplyBuffer bytes_{};
  uint32_t count_ = 0;
};

inline void GatheredReply::SetAsideOtherReplies(const uint8_t* command) {
  constexpr uint8_t kLineEnd[] = {0x0D, 0x0A};
  while (count_ > 0 && !Answers(command) && !IsErrorReply()) {
    const auto last = bytes_.begin() + count_;
    const auto lineEnd =
        std::search(bytes_.begin(), last, std::begin(kLineEnd), std::end(kLineEnd));
    if (lineEnd == last) return;
    const auto next = lineEnd + 2;
    count_ = static_cast<uint32_t>(std::copy(next, last, bytes_.begin()) - bytes_.begin());
  }
}

}  // namespace pinwright
