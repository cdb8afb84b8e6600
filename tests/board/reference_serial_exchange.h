// The serial exchange as the board link was first laid out, kept in the
// tests as a reference: every read is judged alone. A read is complete only
// when it brings at least 3 bytes that end in CR LF. Each poll waits 100 ms
// and reads; the command goes out once more after the 22nd poll, and the
// waits end 51 polls later. A reply byte 0 of 'E' ends the waits; bytes 0
// and 1 that differ from the command's wait on; else a complete read is
// decoded and an incomplete one ends with -23. Reads overwrite the start of
// one buffer, which nothing clears.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "fakes.h"

namespace pinwright::test {

struct ReferenceEnd {
  enum class Why : uint8_t {
    kAnswers,    // bytes 0 and 1 repeated the command's
    kErrorByte,  // byte 0 was 'E'
    kWaitsRanOut,
  };
  Why why = Why::kWaitsRanOut;
  int poll = 0;  // the poll it ended at
  size_t sends = 0;
  // 0: goes on to be decoded (a complete read, or the resend's write); -8:
  // the last read was not complete; -23: it answered, incomplete.
  int32_t code = 0;
  Bytes read;  // what the last read brought
};

// `arrivals`: the bytes that reach the port before each read (read 0 is the
// drain before the command goes out, read n is poll n).
ReferenceEnd RunReferenceSerialExchange(const Bytes& command, const std::map<int, Bytes>& arrivals);

}  // namespace pinwright::test
