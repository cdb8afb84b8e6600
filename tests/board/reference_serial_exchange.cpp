/*
 * Replays a serial exchange poll by poll against scripted arrivals and reports how, when and with
 * what code it ended. Port queues each read's arrivals and copies at most 2048 bytes over the
 * start of a fixed buffer without clearing the rest. It judges completeness from that read's bytes
 * alone. RunReferenceSerialExchange drains once, then polls until an answer, an 'E' byte or the
 * end of the waits.
 */
#include "reference_serial_exchange.h"

#include <algorithm>
#include <array>
#include <deque>

#include "board/board_codes.h"
#include "board/protocol/frame.h"

namespace pinwright::test {
namespace {

constexpr int kTries = 20;
constexpr int kTriesForLanType = 300;
constexpr int kTriesAfterResend = 50;
constexpr size_t kBuffer = 2048;

class Port {
 public:
  explicit Port(const std::map<int, Bytes>& arrivals) : arrivals_(arrivals) {}

  // Takes what has arrived, at most a buffer's worth, into the buffer's
  // start; -8 unless it is complete.
  int32_t Read() {
    if (const auto arriving = arrivals_.find(reads_++); arriving != arrivals_.end()) {
      queued_.insert(queued_.end(), arriving->second.begin(), arriving->second.end());
    }
    const size_t n = std::min(kBuffer, queued_.size());
    last_.assign(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
    std::copy(last_.begin(), last_.end(), buffer_.begin());
    // Completeness ignores bytes left in the buffer by earlier reads.
    const bool complete = n >= 3 && last_[n - 2] == 0x0D && last_[n - 1] == 0x0A;
    return complete ? kNoError : kNoCompleteReply;
  }
  uint8_t at(size_t index) const { return buffer_[index]; }
  const Bytes& last() const { return last_; }

 private:
  const std::map<int, Bytes>& arrivals_;
  std::deque<uint8_t> queued_;
  std::array<uint8_t, kBuffer> buffer_{};
  Bytes last_;
  int reads_ = 0;
};

}  // namespace

ReferenceEnd RunReferenceSerialExchange(const Bytes& command,
                                        const std::map<int, Bytes>& arrivals) {
  Port port(arrivals);
  // The drain is read 0, and its result is dropped.
  port.Read();
  ReferenceEnd end;
  end.sends = 1;
  int tries = command[0] == kOpcodeSet && command[1] == kSetLanType ? kTriesForLanType : kTries;
  bool resent = false;
  for (int poll = 1;; ++poll) {
    end.poll = poll;
    end.code = port.Read();
    end.read = port.last();
    // With 20 tries the count goes negative after poll 21, so poll 22 resends. Its 50 further
    // tries end the loop at poll 73, before byte 0 is checked.
    if (tries < 0) {
      if (resent) return end;
      // The resend's write is the poll's result from here on.
      ++end.sends;
      end.code = kNoError;
      resent = true;
      tries = kTriesAfterResend;
    }
    --tries;
    if (port.at(0) == kErrorReply) {
      end.why = ReferenceEnd::Why::kErrorByte;
      return end;
    }
    // Bytes 0 and 1 may be left over from an earlier, longer read.
    if (port.at(0) != command[0] || port.at(1) != command[1]) continue;
    end.why = ReferenceEnd::Why::kAnswers;
    // An answer whose read was incomplete becomes kReadFailed.
    if (end.code != kNoError) end.code = kReadFailed;
    return end;
  }
}

}  // namespace pinwright::test
