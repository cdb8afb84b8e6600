// When the bytes stop with no answer at the front, a reply that was set
// aside may have been cut short where the bytes stopped (the board reset, a
// link dropped bytes), and what came after may be the answer. Each place
// where the bytes may have stopped is looked at: the answer may begin
// there, or behind whole replies and whole status lines that follow one
// another from there. Nothing is skipped byte by byte from such a place,
// and nothing begins inside a reply that came whole: its data are never
// read as an answer.
#pragma once

#include <cstdint>
#include <optional>

#include "board/protocol/received_bytes_log.h"
#include "board/protocol/reply_layouts.h"

namespace pinwright {

struct BehindStop {
  enum class Kind {
    kAnswer,     // whole in its strict form, ending with the last byte received
    kError,      // the board's error reply
    kOwnHeader,  // this read's own header claiming what no reply can hold
  };
  Kind kind;
  uint32_t at;  // counted in bytes received
};

// An answer wherever one is found; else the error reply or this read's own
// oversized header found first. `front`: where the front begins, which is
// judged as an answer on its own.
std::optional<BehindStop> FindBehindStops(const ReceivedBytesLog& log, const SentCommand& sent,
                                          uint32_t front);

}  // namespace pinwright
