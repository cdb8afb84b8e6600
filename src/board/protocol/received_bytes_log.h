// Every byte one gathering has received, and the places where the bytes may
// have stopped for a while: the start of every read that brought bytes (a
// serial poll, a TCP receive). Between two reads the board may have paused
// for any time, or reset. Positions count bytes from the gathering's first:
// they stay valid while the reply in front is cut and set aside. Only the
// latest kReplyBufferSize bytes are kept, which any reply fits in.
#pragma once

#include <cstdint>
#include <vector>

#include "board/protocol/frame.h"

namespace pinwright {

class ReceivedBytesLog {
 public:
  // The bytes of one read.
  void Append(const uint8_t* bytes, uint32_t count);
  void Clear();

  uint32_t received() const { return received_; }
  // The oldest byte still kept.
  uint32_t first() const { return received_ - count_; }
  // Byte `at` and those after it; `at` from first() to received().
  const uint8_t* From(uint32_t at) const { return bytes_.data() + (at - first()); }

  // Where the bytes may have stopped, ascending, each at a byte still kept.
  const std::vector<uint32_t>& places() const { return places_; }
  // Whether such a place lies after byte `from` and before byte `to`.
  bool PlaceInside(uint32_t from, uint32_t to) const;

 private:
  ReplyBuffer bytes_;
  uint32_t count_ = 0;
  uint32_t received_ = 0;
  std::vector<uint32_t> places_;
};

}  // namespace pinwright
