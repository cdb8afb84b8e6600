// The plug-in's own cost of one Arduino_Read( "COM3" ; "inputState" ; 13 ):
// the handler through the stand-in host, against an in-memory board that
// answers at once and a clock that never sleeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "fmwrapper_control.h"
#include "functions/handlers.h"

namespace pinwright {
namespace {

class ZeroClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// A serial board whose every input reads 1.
class InstantInputs final : public Transport {
 public:
  int32_t SerialOpen(Connection& connection) override {
    connection.serialHandle = 3;
    return 0;
  }
  int32_t SerialRead(const Connection&, uint8_t* buffer, uint32_t max,
                     uint32_t* received) override {
    const uint32_t n = std::min<uint32_t>(max, pending_);
    std::memcpy(buffer, reply_.data(), n);
    pending_ = 0;
    *received = n;
    return n == 0 ? -8 : 0;
  }
  int32_t SerialWrite(const Connection&, const uint8_t* bytes, uint32_t count) override {
    if (count == 5) {
      reply_ = {bytes[0], bytes[1], bytes[2], 0x01, 0x0D, 0x0A};
      pending_ = static_cast<uint32_t>(reply_.size());
    }
    return 0;
  }
  int32_t SerialClose(const Connection&) override { return 0; }
  int32_t TcpConnect(Connection&, int32_t) override { return -1; }
  int32_t TcpReceive(const Connection&, uint8_t*, int32_t, uint32_t*) override { return -1; }
  int32_t TcpSend(Connection&, const uint8_t*, uint32_t) override { return -1; }
  int32_t TcpClose(const Connection&) override { return 0; }

 private:
  std::array<uint8_t, 6> reply_{};
  uint32_t pending_ = 0;
};

// Target: under 5 microseconds a call.
void BM_ReadInputStateCall(benchmark::State& state) {
  ZeroClock clock;
  InstantInputs board;
  DeviceManager& manager = DeviceManager::Instance();
  manager.UseServices(board, clock);
  Connection connection("COM3");
  if (manager.Connect(connection) != 0) {
    state.SkipWithError("connect failed");
    return;
  }
  const fmwrapper::Env env(1);
  const fmwrapper::Params params(std::vector<std::string>{"COM3", "inputState", "13"});
  fmwrapper::Result result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Arduino_Read(5, env.get(), params.get(), result.get()));
  }
  if (result.Text() != "1") state.SkipWithError("wrong answer");
  manager.Disconnect("COM3");
  manager.UseServices(PlatformTransport(), SystemClock());
}
BENCHMARK(BM_ReadInputStateCall);

}  // namespace
}  // namespace pinwright
