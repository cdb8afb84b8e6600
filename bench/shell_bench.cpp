// The shell's costs as the host meets them: one function call through the
// stand-in host, and a whole Init and Shutdown of the plug-in.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fmwrapper_control.h"
#include "shell/entry_point.h"
#include "shell/host_api.h"

namespace {

HostCallRecord record{};

int64_t Send(uint8_t message) {
  record.messageNumber = message;
  record.resultSlot = 0;
  FMExternCallProc(&record);
  return static_cast<int64_t>(record.resultSlot);
}

HostFunctionHandler Registered(const std::string& name) {
  for (const auto& entry : fmwrapper::Registered()) {
    if (!entry.isStep && entry.name == name) return entry.handler;
  }
  return nullptr;
}

// Target: under 5 microseconds a call.
void BM_VersionLongCall(benchmark::State& state) {
  fmwrapper::Reset();
  record.sdkVersion = 57;
  if (Send(kHostMessageInit) != 57) {
    state.SkipWithError("Init failed");
    return;
  }
  const HostFunctionHandler handler = Registered("Arduino_Version");
  const fmwrapper::Env env(1);
  const fmwrapper::Params params(std::vector<std::string>{"long"});
  fmwrapper::Result result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(handler(1, env.get(), params.get(), result.get()));
  }
  if (result.Text() != "Pinwright 1.0") state.SkipWithError("wrong answer");
  Send(kHostMessageShutdown);
}
BENCHMARK(BM_VersionLongCall);

// Target: under 1 millisecond for the pair.
void BM_InitAndShutdown(benchmark::State& state) {
  fmwrapper::Reset();
  record.sdkVersion = 57;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Send(kHostMessageInit));
    Send(kHostMessageShutdown);
  }
  if (!fmwrapper::Registered().empty()) state.SkipWithError("something stayed registered");
}
BENCHMARK(BM_InitAndShutdown)->Unit(benchmark::kMicrosecond);

}  // namespace
