// The latency of one real exchange over a pty with the real clock: the reply
// should be taken at the first 100 ms poll after it arrived.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "board/device_manager.h"
#include "board/transport/os_transport.h"
#include "board_process.h"

namespace {

void BM_SerialExchangeOverPty(benchmark::State& state) {
  char pattern[] = "/tmp/pinwright-bench-XXXXXX";
  const std::string ports = mkdtemp(pattern);
  setenv("PINWRIGHT_PORT_DIR", ports.c_str(), 1);
  {
    pinwright::vboard::testing::BoardProcess board({"--serial", "COM3", "--port-dir", ports});
    pinwright::OsTransport transport;
    pinwright::DeviceManager manager(transport, pinwright::SystemClock());
    pinwright::Connection connection("COM3");
    if (manager.Connect(connection) != 0) {
      state.SkipWithError("could not connect to the virtual board");
    } else {
      const uint8_t command[] = {0x05, 0x01, 0x01, 0x0D, 0x0A};
      for (auto _ : state) {
        std::string result;
        if (manager.Transact(manager.FindConnection("COM3"), command, sizeof command, result, 2) !=
            0) {
          state.SkipWithError("the exchange failed");
          break;
        }
      }
      manager.Disconnect("COM3");
    }
  }
  unsetenv("PINWRIGHT_PORT_DIR");
  std::filesystem::remove_all(ports);
}
BENCHMARK(BM_SerialExchangeOverPty)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
