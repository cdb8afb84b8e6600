// Where a command ends. Most commands have a known shape (fixed argument
// bytes, a count, a 00-terminated text), and texts and EEPROM data may hold
// CR LF themselves, so the shape decides and not the first CR LF. Only the
// commands without a shape end at the first CR LF: every read (the plug-in
// cuts its read commands there itself), write iic and write spi, and every
// command the board does not know.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pinwright::vboard {

inline constexpr uint8_t kOpRead = 0x02;
inline constexpr uint8_t kOpWrite = 0x03;
inline constexpr uint8_t kOpQuery = 0x04;
inline constexpr uint8_t kOpSet = 0x05;
inline constexpr uint8_t kOpReboot = 0x06;
inline constexpr uint8_t kCr = 0x0D;
inline constexpr uint8_t kLf = 0x0A;

enum class Shape {
  kFixedLength,  // `length` bytes, the CR LF included
  kToLineEnd,    // up to and including the first CR LF
  kMalformed,    // no command the board knows: it too ends at the first CR LF
  kNeedMore,     // too few bytes to tell yet
};

struct FrameLength {
  Shape shape;
  size_t length = 0;
};

// `bytes` starts at a command's opcode (never 00); `size` is at least 1.
FrameLength MeasureFrame(const uint8_t* bytes, size_t size);

// The index just past the first CR LF at or after `from`, or 0 when none.
size_t FindLineEnd(const uint8_t* bytes, size_t size, size_t from);

}  // namespace pinwright::vboard
