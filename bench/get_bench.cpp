// The plug-in's own cost of Arduino_Get( "firmwareVersion" ) as the host
// meets it: through the stand-in host, against an in-memory board that
// answers at once, with a clock that never sleeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "fmwrapper_control.h"
#include "shell/entry_point.h"
#include "shell/host_api.h"

namespace pinwright {
namespace {

class ZeroClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// Answers the firmware query with version 1.0.0.16 on a serial line.
class InstantBoard final : public Transport {
 public:
  int32_t SerialOpen(Connection& connection) override {
    connection.serialHandle = 3;
    return 0;
  }
  int32_t SerialRead(const Connection&, uint8_t* buffer, uint32_t max,
                     uint32_t* received) override {
    const uint32_t n = pending_ ? std::min<uint32_t>(max, kReply.size()) : 0;
    std::memcpy(buffer, kReply.data(), n);
    pending_ = false;
    *received = n;
    return n == kReply.size() ? 0 : -8;
  }
  int32_t SerialWrite(const Connection&, const uint8_t* bytes, uint32_t count) override {
    pending_ = count >= 2 && bytes[0] == 0x04 && bytes[1] == 0x01;
    return 0;
  }
  int32_t SerialClose(const Connection&) override { return 0; }
  int32_t TcpConnect(Connection&, int32_t) override { return -1; }
  int32_t TcpReceive(const Connection&, uint8_t*, int32_t, uint32_t*) override { return -1; }
  int32_t TcpSend(Connection&, const uint8_t*, uint32_t) override { return -1; }
  int32_t TcpClose(const Connection&) override { return 0; }

 private:
  static constexpr std::array<uint8_t, 8> kReply = {0x04, 0x01, 0x01, 0x00, 0x00, 0x10, 0x0D, 0x0A};
  bool pending_ = false;
};

HostCallRecord record{};

int64_t Send(uint8_t message) {
  record.messageNumber = message;
  record.resultSlot = 0;
  FMExternCallProc(&record);
  return static_cast<int64_t>(record.resultSlot);
}

// Target: under 5 microseconds a call.
void BM_GetFirmwareVersion(benchmark::State& state) {
  fmwrapper::Reset();
  record.sdkVersion = 57;
  if (Send(kHostMessageInit) != 57) {
    state.SkipWithError("Init failed");
    return;
  }
  HostFunctionHandler handler = nullptr;
  for (const auto& entry : fmwrapper::Registered()) {
    if (!entry.isStep && entry.name == "Arduino_Get") handler = entry.handler;
  }
  ZeroClock clock;
  InstantBoard board;
  DeviceManager& manager = DeviceManager::Instance();
  manager.UseServices(board, clock);
  Connection connection("COM3");
  manager.Connect(connection);

  const fmwrapper::Env env(1);
  const fmwrapper::Params params(std::vector<std::string>{"firmwareVersion"});
  fmwrapper::Result result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(handler(3, env.get(), params.get(), result.get()));
  }
  if (result.Text() != "1.0.0.16") state.SkipWithError("wrong answer");
  manager.Disconnect("COM3");
  manager.UseServices(PlatformTransport(), SystemClock());
  Send(kHostMessageShutdown);
}
BENCHMARK(BM_GetFirmwareVersion);

}  // namespace
}  // namespace pinwright
