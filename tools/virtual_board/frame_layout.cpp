/*
 * Works out where a command ends from its opcode, its sub-code and, where needed, its motor kind,
 * count or terminating 00, so that a CR LF inside a text or EEPROM data cannot end the command
 * early. MeasureFrame settles the opcodes that need only one byte, and only then hands the
 * sub-code to MeasureQuery, MeasureSet or MeasureWrite. Each of these returns kNeedMore while the
 * byte it must inspect has not arrived. FindLineEnd serves the shapes that end at the first CR LF.
 */
#include "frame_layout.h"

#include "board_state.h"

namespace pinwright::vboard {
namespace {

constexpr FrameLength Fixed(size_t length) { return {Shape::kFixedLength, length}; }
constexpr FrameLength kToLineEnd{Shape::kToLineEnd};
constexpr FrameLength kMalformed{Shape::kMalformed};
constexpr FrameLength kNeedMore{Shape::kNeedMore};

// A text that runs from `textStart` to its 00, then CR LF.
FrameLength TerminatedText(const uint8_t* bytes, size_t size, size_t textStart) {
  // The 00 found at index i is followed by CR LF, so the frame is i + 3 bytes long. For set 07
  // with the text "ab", the frame 05 07 00 61 62 00 0D 0A has its 00 at index 5 and measures 8.
  for (size_t i = textStart; i < size; ++i) {
    if (bytes[i] == 0x00) return Fixed(i + 3);
  }
  return kNeedMore;
}

// Sub-code 0A carries a pin byte, which makes its frame 5 bytes. Every other query is just opcode,
// sub-code and CR LF.
FrameLength MeasureQuery(uint8_t code) { return Fixed(code == 0x0A ? 5 : 4); }

FrameLength MeasureSet(const uint8_t* bytes, size_t size) {
  switch (bytes[1]) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x0B:
    case 0x0D:
    case 0x12:
    case 0x13:
      return Fixed(5);
    case 0x06:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x11:
      return Fixed(6);
    case 0x04:
    case 0x05:
    case 0x0C:
      return Fixed(8);
    case 0x09:
    case 0x0A:
      return Fixed(10);
    case 0x07:
    case 0x08:
      // 00, the text, 00.
      if (size < 3) return kNeedMore;
      if (bytes[2] != 0x00) return kMalformed;
      return TerminatedText(bytes, size, 3);
    default:
      return kMalformed;
  }
}

FrameLength MeasureWrite(const uint8_t* bytes, size_t size) {
  switch (bytes[1]) {
    case 0x01:
    case 0x02:
      return Fixed(6);
    case 0x03:
      // The motor kind decides: a servo carries its pin, a stepper does not.
      if (size < 3) return kNeedMore;
      // A servo frame is 03 03 01, two position bytes, the pin and CR LF, which is 8 bytes. A
      // stepper frame is 03 03 02, two position bytes and CR LF, which is 7.
      if (bytes[2] == 0x01) return Fixed(8);
      if (bytes[2] == 0x02) return Fixed(7);
      return kMalformed;
    case 0x04:
      // The line byte, then the text up to its 00.
      if (size < 3) return kNeedMore;
      return TerminatedText(bytes, size, 3);
    case 0x05: {
      if (size < 6) return kNeedMore;
      // The count is big-endian in bytes 4 and 5. With a count of 3 the frame is 6 header bytes, 3
      // data bytes and CR LF, 11 bytes in all.
      const size_t count = static_cast<size_t>(bytes[4]) << 8 | bytes[5];
      // A count beyond the whole EEPROM is nothing to wait for.
      if (count > kEepromSize) return kMalformed;
      return Fixed(6 + count + 2);
    }
    case 0x06:  // iic
    case 0x07:  // spi
      return kToLineEnd;
    case 0x09:
      return Fixed(9);
    default:
      return kMalformed;
  }
}

}  // namespace

FrameLength MeasureFrame(const uint8_t* bytes, size_t size) {
  switch (bytes[0]) {
    case kOpReboot:
      return Fixed(3);
    case kOpRead:
      return kToLineEnd;
    case kOpQuery:
    case kOpSet:
    case kOpWrite:
      break;
    default:
      return kMalformed;
  }
  if (size < 2) return kNeedMore;
  switch (bytes[0]) {
    case kOpQuery:
      return MeasureQuery(bytes[1]);
    case kOpSet:
      return MeasureSet(bytes, size);
    default:
      return MeasureWrite(bytes, size);
  }
}

// A match always ends at index 2 or later, so 0 is free to mean that no CR LF was found.
size_t FindLineEnd(const uint8_t* bytes, size_t size, size_t from) {
  for (size_t i = from; i + 1 < size; ++i) {
    if (bytes[i] == kCr && bytes[i + 1] == kLf) return i + 2;
  }
  return 0;
}

}  // namespace pinwright::vboard
