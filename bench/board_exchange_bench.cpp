// The plug-in's own cost of one exchange: an in-memory board that answers at
// once and a clock that never sleeps, so only the exchange's work is timed.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench_support.h"
#include "board/device_manager.h"

namespace pinwright {
namespace {

using bench::InstantBoard;

void Exchange(benchmark::State& state, const char* id) {
  bench::ZeroClock clock;
  InstantBoard board(bench::Echo);
  DeviceManager manager(board, clock);
  Connection connection(id);
  manager.Connect(connection);
  Connection& open = manager.FindConnection(id);
  const std::array<uint8_t, 6> command = {0x05, 0x01, 0x01, 0x0D, 0x0A, 0x00};
  for (auto _ : state) {
    std::string result;
    benchmark::DoNotOptimize(manager.Transact(open, command.data(), 5, result, 2));
    benchmark::DoNotOptimize(result);
  }
}

void SerialExchange(benchmark::State& state) { Exchange(state, "COM3"); }
void TcpExchange(benchmark::State& state) { Exchange(state, "192.168.1.20"); }
BENCHMARK(SerialExchange);
BENCHMARK(TcpExchange);

}  // namespace
}  // namespace pinwright
