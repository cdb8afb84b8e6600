// Gathers the bytes that arrive on one link and hands out whole commands.
// Bytes come in any split (a serial driver or a TCP stack may cut a command
// anywhere), and the 00 that follows every query is skipped between commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pinwright::vboard {

class FrameReader {
 public:
  // More than this without a complete command is garbage: it is handed out
  // as one frame so that the board answers it and starts afresh.
  static constexpr size_t kMaxPending = 4096;

  void Feed(const uint8_t* data, size_t size);
  // The next complete command, CR LF included, or nothing yet.
  std::optional<std::vector<uint8_t>> Next();
  void Clear() { buffer_.clear(); }

 private:
  std::vector<uint8_t> Take(size_t length);
  std::optional<std::vector<uint8_t>> Incomplete();

  std::vector<uint8_t> buffer_;
};

}  // namespace pinwright::vboard
