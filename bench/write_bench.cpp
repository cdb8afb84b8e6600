// The plug-in's own cost of one Arduino_Write( "COM3" ; "outputState" ; 13 ;
// 1 ): the handler through the stand-in host, against an in-memory board that
// answers at once and a clock that never sleeps.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "functions/handlers.h"

namespace pinwright {
namespace {

using bench::InstantBoard;

// Takes every write: its opcode and code, then CR LF.
uint32_t TakesWrites(const uint8_t* command, uint32_t count, InstantBoard::Reply& reply) {
  if (count < 2 || command[0] != 0x03) return 0;
  reply = {command[0], command[1], 0x0D, 0x0A};
  return 4;
}

// Target: under 5 microseconds a call.
void BM_WriteOutputStateCall(benchmark::State& state) {
  InstantBoard board(TakesWrites);
  bench::TimeCallsOnSerialBoard(state, board, Arduino_Write, {"COM3", "outputState", "13", "1"},
                                "0");
}
BENCHMARK(BM_WriteOutputStateCall);

}  // namespace
}  // namespace pinwright
