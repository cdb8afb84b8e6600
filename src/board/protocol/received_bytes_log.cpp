/*
 * Keeps a sliding window of the latest received bytes and the position where each read began. When
 * the window would overflow, Append shifts the oldest bytes out. It then drops the places that
 * fall before first(), so places_ stays ascending and points only at kept bytes.
 */
#include "board/protocol/received_bytes_log.h"

#include <algorithm>

namespace pinwright {

void ReceivedBytesLog::Append(const uint8_t* bytes, uint32_t count) {
  // A read larger than the buffer stores and counts only its first kReplyBufferSize bytes.
  count = std::min(count, kReplyBufferSize);
  if (count == 0) return;
  places_.push_back(received_);
  if (count_ + count > kReplyBufferSize) {
    const uint32_t shift = count_ + count - kReplyBufferSize;
    std::copy(bytes_.begin() + shift, bytes_.begin() + count_, bytes_.begin());
    count_ -= shift;
  }
  std::copy(bytes, bytes + count, bytes_.begin() + count_);
  count_ += count;
  received_ += count;
  // A place whose bytes are gone can no longer be looked at.
  places_.erase(places_.begin(), std::lower_bound(places_.begin(), places_.end(), first()));
}

void ReceivedBytesLog::Clear() {
  count_ = 0;
  received_ = 0;
  places_.clear();
}

bool ReceivedBytesLog::PlaceInside(uint32_t from, uint32_t to) const {
  // upper_bound skips any place equal to `from`, so a read that begins exactly at `from` is not
  // inside.
  const auto place = std::upper_bound(places_.begin(), places_.end(), from);
  return place != places_.end() && *place < to;
}

}  // namespace pinwright
