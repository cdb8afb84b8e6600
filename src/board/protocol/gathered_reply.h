// The reply of one exchange as it comes in: a board behind a slow link, or a
// long reply, reaches the computer in pieces, and each piece is added after
// the ones before it. What the board sends is cut into replies by the layouts
// of the reply frame and its family, never by where a line seems to end: a
// CR LF inside data is data.
//
// The answer comes first. What stands in front of it is set aside only as far
// as its own bytes prove it to be something else: a reply to another command
// once its layout's bytes are in, the board's error reply once it is whole,
// line noise byte by byte. A claim its bytes do not bear out (a count no reply
// can hold, a reply cut short by a reset, a line that merely begins with 'E')
// never costs the answer behind it.
//
// Every byte of the gathering is kept, and so is each place where the bytes
// may have stopped: a reply that a reset cut short may seem to be closed by
// the bytes of the answer that follows the pause, and the answer must not go
// with it.
#pragma once

#include <cstdint>
#include <optional>

#include "board/protocol/behind_stops.h"
#include "board/protocol/frame.h"
#include "board/protocol/received_bytes_log.h"
#include "board/protocol/reply_layouts.h"

namespace pinwright {

// How the gathering stands when its bytes are judged.
enum class Ending {
  kOpen,    // bytes have just come, and more may follow
  kPaused,  // serial: a poll brought nothing, and the waits go on
  kQuiet,   // TCP: nothing followed within the quiet time; the gathering ends
  kCut,     // the waits or the buffer ran out
};

enum class ReplyState {
  kGathering,    // more bytes are needed; nothing answers yet
  kAwaitsQuiet,  // TCP: only the quiet after its bytes tells where it ends
  kWhole,        // the answer, ending where Judge found; what follows is left over
  kShort,        // the answer ended shorter than its layout: nothing of it is decoded
  kTooLong,      // the answer's header claims more than the link can carry
  kRefused,      // the answer claims what no reply can hold: nothing of it is decoded
  kError,        // the board's error reply, whole
};

class GatheredReply {
 public:
  // `command`: the `length` bytes sent, which must outlive the gathering.
  GatheredReply(const uint8_t* command, uint32_t length, LineEnd lineEnd);

  // Where the next piece goes, and how many bytes still fit.
  uint8_t* end() { return bytes_.data() + count_; }
  uint32_t room() const { return kReplyBufferSize - count_; }
  // The bytes of one read: the bytes may have stopped before them.
  void Added(uint32_t count);
  // Set aside what was gathered: the next piece starts a new reply.
  void Restart();

  // Sets aside what stands in front of the answer, then says where the
  // answer stands. A kWhole answer fixes how far reply() goes.
  ReplyState Judge(Ending ending);

  // Its first two bytes repeat the command's: the answer to it has begun.
  bool Answers() const {
    return count_ >= 2 && bytes_[0] == sent_.bytes[0] && bytes_[1] == sent_.bytes[1];
  }
  // At least 3 bytes, the last two CR LF: the last piece ended a line.
  bool Whole() const { return EndsInLineEnd(count_); }

  // The reply as far as it goes: up to its extent once it is whole.
  Reply reply() const { return Reply{bytes_, extent_ != 0 ? extent_ : count_}; }

 private:
  enum class Front { kEmpty, kOpen, kAnswer, kError };
  // What an answer's bytes so far make of it: whole up to `end`, not yet
  // ended, ended short, or longer than the link can carry. `body`: its
  // layout's bytes before the line end, 0 where no layout fixes them.
  struct Measure {
    ReplyState state;
    uint32_t end;
    uint32_t body;
  };

  // Drops replies to other commands, line noise and the board's own lines
  // from the front, and says what stands there then. `more`: bytes may
  // follow at once.
  Front SetAside(bool more);
  // The board's error reply at the front: kError once whole, kOpen while
  // more may complete it, kEmpty when it is a line of the board's own.
  Front ErrorReplyAtFront(bool more) const;
  // A reply to another command at the front: how many bytes it takes; 0
  // while they are not all in, or may be followed by more that tell;
  // kNoReply when its bytes are no reply.
  uint32_t OtherReplySize(bool more) const;
  void SkipNoise();
  // Nothing when it was cut short and gave way to an answer behind it:
  // judge the front again.
  std::optional<ReplyState> JudgeAnswer(Ending ending);
  // This command's answer in the first `count` of `bytes`.
  Measure MeasureAnswer(const ReplyBuffer& bytes, uint32_t count, Ending ending) const;
  // Where a whole answer begins right behind a CR LF inside the first
  // `body` bytes, its layout running past them: the reply in front of it was
  // cut short. 0 when there is none.
  uint32_t CutShortAt(uint32_t body) const;
  // Where (counted in bytes received) a whole answer that ends with the
  // last byte received begins in an open front, from its third byte on.
  std::optional<uint32_t> AnswerInOpenFront() const;
  // With no whole answer at the front: an answer at the end of what came,
  // else the error reply or this read's own oversized header, in the front
  // or behind a place where the bytes may have stopped.
  std::optional<BehindStop> AtTheEnd() const;
  // The front again from the byte `at` (counted in bytes received) on.
  void FrontFrom(uint32_t at);
  // Counted in bytes received: where the front begins.
  uint32_t FrontStart() const { return log_.received() - count_; }

  bool LineEndAt(uint32_t at) const {
    return at + 1 < count_ && bytes_[at] == 0x0D && bytes_[at + 1] == 0x0A;
  }
  bool EndsInLineEnd(uint32_t count) const {
    return count >= 3 && bytes_[count - 2] == 0x0D && bytes_[count - 1] == 0x0A;
  }
  // Where the first CR LF from `from` on ends, or 0.
  uint32_t EndOfLineFrom(uint32_t from) const;
  // Drops the first `count` bytes; `atReplyStart` tells what may follow.
  void Drop(uint32_t count, bool atReplyStart);
  // Drops a reply of `count` bytes: a reply may begin right after it.
  void DropReply(uint32_t count);
  ReplyState WholeAt(uint32_t extent);

  // Zero-filled: no command starts with 00.
  ReplyBuffer bytes_{};
  uint32_t count_ = 0;
  uint32_t extent_ = 0;
  bool atReplyStart_ = true;
  // The last byte skipped as noise: a CR before an LF ends a line.
  uint8_t lastSkipped_ = 0;

  const SentCommand sent_;
  // The front is always its tail.
  ReceivedBytesLog log_;
  static constexpr uint32_t kNowhere = ~uint32_t{0};
  // This read's own EEPROM header with a count no reply can hold, skipped
  // as noise while an answer may still come behind it.
  uint32_t ownOversized_ = kNowhere;
};

}  // namespace pinwright
