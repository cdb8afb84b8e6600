// The plug-in's own cost of one exchange: an in-memory board that answers at
// once and a clock that never sleeps, so only the exchange's work is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "board/device_manager.h"

namespace pinwright {
namespace {

class ZeroClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// Echoes every command: over serial with its CR LF, over TCP as sent.
class InstantBoard final : public Transport {
 public:
  int32_t SerialOpen(Connection& connection) override {
    connection.serialHandle = 3;
    return 0;
  }
  int32_t SerialRead(const Connection&, uint8_t* buffer, uint32_t max,
                     uint32_t* received) override {
    const uint32_t n = std::min(max, pending_);
    std::memcpy(buffer, last_.data(), n);
    pending_ = 0;
    *received = n;
    return (n >= 3 && buffer[n - 2] == 0x0D && buffer[n - 1] == 0x0A) ? 0 : -8;
  }
  int32_t SerialWrite(const Connection&, const uint8_t* bytes, uint32_t count) override {
    Keep(bytes, count);
    return 0;
  }
  int32_t SerialClose(const Connection&) override { return 0; }
  int32_t TcpConnect(Connection& connection, int32_t) override {
    connection.socket = 4;
    return 0;
  }
  int32_t TcpReceive(const Connection&, uint8_t* buffer, int32_t max, uint32_t* received) override {
    std::memset(buffer, 0, static_cast<size_t>(max));
    return SerialRead(Connection(), buffer, static_cast<uint32_t>(max), received) == -23 ? -1 : 0;
  }
  int32_t TcpSend(Connection&, const uint8_t* bytes, uint32_t count) override {
    Keep(bytes, count);
    return 0;
  }
  int32_t TcpClose(const Connection&) override { return 0; }

 private:
  void Keep(const uint8_t* bytes, uint32_t count) {
    pending_ = std::min<uint32_t>(count, static_cast<uint32_t>(last_.size()));
    std::memcpy(last_.data(), bytes, pending_);
  }
  std::array<uint8_t, 64> last_{};
  uint32_t pending_ = 0;
};

void Exchange(benchmark::State& state, const char* id) {
  ZeroClock clock;
  InstantBoard board;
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
