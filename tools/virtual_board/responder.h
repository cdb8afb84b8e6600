// The board's answer to one command, and what the command changes. Pure:
// no I/O, so every reply can be checked byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "board_state.h"

namespace pinwright::vboard {

struct Reply {
  std::vector<uint8_t> bytes;
  bool reboot = false;  // the board restarts once this reply has gone out
};

// `frame` is one whole command as `FrameReader` cut it, CR LF included.
// A command the board does not understand is answered 45 00 0D 0A ('E').
Reply Respond(const std::vector<uint8_t>& frame, BoardState& state);

}  // namespace pinwright::vboard
