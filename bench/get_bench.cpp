// The plug-in's own cost of Arduino_Get( "firmwareVersion" ) as the host
// meets it: through the stand-in host, against an in-memory board that
// answers at once, with a clock that never sleeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include "bench_support.h"
#include "shell/host_api.h"

namespace pinwright {
namespace {

using bench::InstantBoard;

// Answers the firmware query with version 1.0.0.16.
uint32_t FirmwareVersion(const uint8_t* command, uint32_t count, InstantBoard::Reply& reply) {
  static constexpr std::array<uint8_t, 8> kReply = {0x04, 0x01, 0x01, 0x00, 0x00, 0x10, 0x0D, 0x0A};
  if (count < 2 || command[0] != 0x04 || command[1] != 0x01) return 0;
  std::copy(kReply.begin(), kReply.end(), reply.begin());
  return static_cast<uint32_t>(kReply.size());
}

// Target: under 5 microseconds a call.
void BM_GetFirmwareVersion(benchmark::State& state) {
  bench::ResetHost();
  if (bench::Send(kHostMessageInit) != 57) {
    state.SkipWithError("Init failed");
    return;
  }
  const HostFunctionHandler handler = bench::Registered("Arduino_Get");
  {
    InstantBoard board(FirmwareVersion);
    bench::TimeCallsOnSerialBoard(state, board, handler, {"firmwareVersion"}, "1.0.0.16");
  }
  bench::Send(kHostMessageShutdown);
}
BENCHMARK(BM_GetFirmwareVersion);

}  // namespace
}  // namespace pinwright
