// Placeholder until the serial and TCP transports land: every open fails.
#include "board/transport/transport.h"

namespace pinwright {
namespace {

// Every call fails at once without touching a port or socket; only the two closes answer 0, so
// teardown of a connection still goes through.
class PendingTransport final : public Transport {
 public:
  int32_t SerialOpen(Connection&) override { return -8; }
  // The count is cleared before failing because callers add it to their reply unconditionally, as
  // the exchange loop does after each read.
  int32_t SerialRead(const Connection&, uint8_t*, uint32_t, uint32_t* received) override {
    *received = 0;
    return -23;
  }
  int32_t SerialWrite(const Connection&, const uint8_t*, uint32_t) override { return -9; }
  int32_t SerialClose(const Connection&) override { return 0; }
  int32_t TcpConnect(Connection&, int32_t) override { return -1; }
  int32_t TcpReceive(const Connection&, uint8_t*, int32_t, uint32_t* received) override {
    *received = 0;
    return -1;
  }
  int32_t TcpSend(Connection&, const uint8_t*, uint32_t) override { return -1; }
  int32_t TcpClose(const Connection&) override { return 0; }
};

}  // namespace

// One instance for the whole process, built on first use.
Transport& PlatformTransport() {
  static PendingTransport transport;
  return transport;
}

}  // namespace pinwright
