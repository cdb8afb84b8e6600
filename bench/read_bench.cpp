// The plug-in's own cost of one Arduino_Read( "COM3" ; "inputState" ; 13 ):
// the handler through the stand-in host, against an in-memory board that
// answers at once and a clock that never sleeps.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "functions/handlers.h"

namespace pinwright {
namespace {

using bench::InstantBoard;

// A board whose every input reads 1.
uint32_t InputsAtOne(const uint8_t* command, uint32_t count, InstantBoard::Reply& reply) {
  if (count != 5) return 0;
  reply = {command[0], command[1], command[2], 0x01, 0x0D, 0x0A};
  return 6;
}

// Target: under 5 microseconds a call.
void BM_ReadInputStateCall(benchmark::State& state) {
  InstantBoard board(InputsAtOne);
  bench::TimeCallsOnSerialBoard(state, board, Arduino_Read, {"COM3", "inputState", "13"}, "1");
}
BENCHMARK(BM_ReadInputStateCall);

}  // namespace
}  // namespace pinwright
