// The shell's costs as the host meets them: one function call through the
// stand-in host, and a whole Init and Shutdown of the plug-in.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "fmwrapper_control.h"
#include "shell/host_api.h"

namespace {

using pinwright::bench::Registered;
using pinwright::bench::ResetHost;
using pinwright::bench::Send;
using pinwright::bench::TimeCalls;

// Target: under 5 microseconds a call.
void BM_VersionLongCall(benchmark::State& state) {
  ResetHost();
  if (Send(kHostMessageInit) != 57) {
    state.SkipWithError("Init failed");
    return;
  }
  if (TimeCalls(state, Registered("Arduino_Version"), {"long"}) != "Pinwright 1.0") {
    state.SkipWithError("wrong answer");
  }
  Send(kHostMessageShutdown);
}
BENCHMARK(BM_VersionLongCall);

// Target: under 1 millisecond for the pair.
void BM_InitAndShutdown(benchmark::State& state) {
  ResetHost();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Send(kHostMessageInit));
    Send(kHostMessageShutdown);
  }
  if (!fmwrapper::Registered().empty()) state.SkipWithError("something stayed registered");
}
BENCHMARK(BM_InitAndShutdown)->Unit(benchmark::kMicrosecond);

}  // namespace
