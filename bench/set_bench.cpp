// The plug-in's own cost of one Arduino_Set( "lcdEnabled" ; "1" ; "COM3" ):
// the handler through the stand-in host, against an in-memory board that
// repeats every set command at once and a clock that never sleeps.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "functions/handlers.h"

namespace pinwright {
namespace {

// Target: under 5 microseconds a call.
void BM_SetLcdEnabledCall(benchmark::State& state) {
  bench::InstantBoard board(bench::Echo);
  bench::TimeCallsOnSerialBoard(state, board, Arduino_Set, {"lcdEnabled", "1", "COM3"}, "1");
}
BENCHMARK(BM_SetLcdEnabledCall);

}  // namespace
}  // namespace pinwright
