/*
 * Collects incoming bytes in one vector, and on each Next call cuts one command from its front:
 * leading 00 bytes are dropped, MeasureFrame measures the rest and Take removes it. A fixed shape
 * whose last two bytes are not CR LF, a malformed command and a to-line-end command all end at the
 * first CR LF instead. While nothing complete is there, Incomplete keeps the bytes until more than
 * kMaxPending have piled up.
 */
#include "frame_reader.h"

#include <algorithm>

#include "frame_layout.h"

namespace pinwright::vboard {

void FrameReader::Feed(const uint8_t* data, size_t size) {
  buffer_.insert(buffer_.end(), data, data + size);
}

// length must not exceed the buffer size; every caller passes a measured length it has already
// checked, or the whole size.
std::vector<uint8_t> FrameReader::Take(size_t length) {
  std::vector<uint8_t> frame(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(length));
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(length));
  return frame;
}

std::optional<std::vector<uint8_t>> FrameReader::Incomplete() {
  if (buffer_.size() <= kMaxPending) return std::nullopt;
  return Take(buffer_.size());
}

std::optional<std::vector<uint8_t>> FrameReader::Next() {
  // The 00 that follows a query is dropped only from the front of the buffer, never from inside a
  // command.
  const auto start = std::find_if(buffer_.begin(), buffer_.end(), [](uint8_t b) { return b != 0; });
  buffer_.erase(buffer_.begin(), start);
  if (buffer_.empty()) return std::nullopt;

  const uint8_t* bytes = buffer_.data();
  const size_t size = buffer_.size();
  const FrameLength measured = MeasureFrame(bytes, size);
  if (measured.shape == Shape::kNeedMore) return Incomplete();
  if (measured.shape == Shape::kFixedLength) {
    if (size < measured.length) return Incomplete();
    if (bytes[measured.length - 2] == kCr && bytes[measured.length - 1] == kLf) {
      return Take(measured.length);
    }
    // The shape does not fit: the first CR LF ends it, and the board will
    // answer that it did not understand.
  }
  const size_t end = FindLineEnd(bytes, size, 0);
  if (end == 0) return Incomplete();
  return Take(end);
}

}  // namespace pinwright::vboard
