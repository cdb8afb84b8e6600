// Connect and disconnect, many times, over a real pty and a real socket:
// nothing may stay open.
#include <gtest/gtest.h>

#include "board/device_manager.h"
#include "board/transport/os_transport.h"
#include "os_test_support.h"

namespace pinwright {
namespace {

TEST(ConnectionCycles, LeaveTheOpenFileCountWhereItWas) {
  test::VirtualClock clock;
  OsTransport transport;
  DeviceManager manager(transport, clock);
  test::PortDirectory ports;
  test::Pty serialBoard(ports / "COM3");
  test::Listener tcpBoard("127.0.1.6");

  const auto cycle = [&] {
    Connection serial("COM3");
    Connection tcp(tcpBoard.address());
    ASSERT_EQ(manager.Connect(serial), 0);
    ASSERT_EQ(manager.Connect(tcp), 0);
    test::Peer accepted(tcpBoard.Accept());
    ASSERT_EQ(manager.Disconnect("COM3"), 0);
    ASSERT_EQ(manager.Disconnect(tcpBoard.address()), 0);
  };
  cycle();  // lazily opened process-wide files are not counted
  const int before = test::OpenFileCount();
  for (int i = 0; i < 200 && !HasFatalFailure(); ++i) cycle();
  EXPECT_EQ(test::OpenFileCount(), before);
  EXPECT_EQ(manager.ConnectedDeviceIds(), "");
}

}  // namespace
}  // namespace pinwright
