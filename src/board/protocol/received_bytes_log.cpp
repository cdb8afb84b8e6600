#include "board/protocol/received_bytes_log.h"

#include <algorithm>

namespace pinwright {

void ReceivedBytesLog::Append(const uint8_t* bytes, uint32_t count) {
  count = std::min(count, kReplyBufferSize);
  if (count_ + count > kReplyBufferSize) {
    const uint32_t shift = count_ + count - kReplyBufferSize;
    std::copy(bytes_.begin() + shift, bytes_.begin() + count_, bytes_.begin());
    count_ -= shift;
  }
  std::copy(bytes, bytes + count, bytes_.begin() + count_);
  count_ += count;
  received_ += count;
}

void ReceivedBytesLog::Stopped() {
  if (received_ == 0 || (!stops_.empty() && stops_.back() == received_)) return;
  stops_.push_back(received_);
}

void ReceivedBytesLog::Clear() {
  count_ = 0;
  received_ = 0;
  stops_.clear();
}

std::optional<uint32_t> ReceivedBytesLog::StopInside(uint32_t from, uint32_t to) const {
  const auto stop = std::upper_bound(stops_.begin(), stops_.end(), from);
  if (stop == stops_.end() || *stop >= to) return std::nullopt;
  return *stop;
}

void ReceivedBytesLog::ForgetStopsThrough(uint32_t at) {
  stops_.erase(stops_.begin(), std::upper_bound(stops_.begin(), stops_.end(), at));
}

}  // namespace pinwright
