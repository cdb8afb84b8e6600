// Every byte one gathering has received, and where the bytes stopped for a
// while. Positions count bytes from the gathering's first: they stay valid
// while the reply in front is cut and set aside. Only the latest
// kReplyBufferSize bytes are kept, which any reply fits in.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "board/protocol/frame.h"

namespace pinwright {

class ReceivedBytesLog {
 public:
  void Append(const uint8_t* bytes, uint32_t count);
  // The bytes stopped after the last one received.
  void Stopped();
  void Clear();

  uint32_t received() const { return received_; }
  // The oldest byte still kept.
  uint32_t first() const { return received_ - count_; }
  // Byte `at` and those after it; `at` from first() to received().
  const uint8_t* From(uint32_t at) const { return bytes_.data() + (at - first()); }

  // The first stop after byte `from` and before byte `to`.
  std::optional<uint32_t> StopInside(uint32_t from, uint32_t to) const;
  // Stops at or before `at` no longer matter.
  void ForgetStopsThrough(uint32_t at);

 private:
  ReplyBuffer bytes_;
  uint32_t count_ = 0;
  uint32_t received_ = 0;
  // Ascending.
  std::vector<uint32_t> stops_;
};

}  // namespace pinwright
