// Answers that have plainly ended badly: nothing a board sends after them
// could make them whole.
#include "board/protocol/frame.h"
#include "board_output_stream.h"

namespace pinwright::test::board_output {

namespace {

// Past the longest EEPROM read any reply holds.
constexpr int kPastLongestRead = 2043;

// A few bytes that end no line.
Bytes DataWithoutLineEnd(Rng& rng) {
  while (true) {
    Bytes data = RandomBytes(rng, Uniform(rng, 0, 10));
    if (!HasLineEnd(data)) return data;
  }
}

}  // namespace

Bytes DrawEndedAnswer(Rng& rng, AnswerForm form, const Bytes& command, bool lineEnd) {
  Bytes answer;
  if (form == AnswerForm::kErrorReply) {
    answer = {kErrorReply, RandomBytes(rng, 1).front()};
  } else {
    // This read's own opcode, code and address.
    const int count = OneIn(rng, 3) ? 0xFFFF : Uniform(rng, kPastLongestRead, 0xFFFF);
    answer = {command[0],
              command[1],
              command[2],
              command[3],
              static_cast<uint8_t>(count >> 8),
              static_cast<uint8_t>(count & 0xFF)};
    Append(answer, DataWithoutLineEnd(rng));
  }
  // With its line end, or cut before it.
  if (lineEnd || OneIn(rng, 2)) Append(answer, {kCr, kLf});
  return answer;
}

}  // namespace pinwright::test::board_output
