/*
 * Tests DeviceManager against a ScriptedTransport and a VirtualClock. Every open, write, close and
 * TCP connect lands in the transport's log, and every wait advances virtual time. The tests cover
 * how an id picks serial or TCP (four dotted decimal groups), the serial handshake and its waits,
 * the order of openConnections and ConnectedDeviceIds, and the "-1" alias. They also check that
 * failed connects store nothing. The last test drives the process-wide Instance and puts platform
 * services back at its end.
 */
#include "board/device_manager.h"

#include <gtest/gtest.h>

#include "board/ipv4_address.h"
#include "fakes.h"

namespace pinwright {
namespace {

using test::Bytes;
using test::ScriptedTransport;
using test::VirtualClock;

// clock_ and transport_ are declared before manager_. They are therefore constructed first, and
// manager_ is bound to live objects.
class DeviceManagerTest : public ::testing::Test {
 protected:
  // A fresh Connection is built on every call, so no handle or socket carries over between calls.
  int32_t ConnectId(const std::string& id) {
    Connection connection(id);
    return manager_.Connect(connection);
  }

  VirtualClock clock_;
  ScriptedTransport transport_;
  DeviceManager manager_{transport_, clock_};
};

TEST(Ipv4Pattern, OnlyFourGroupsOfOneToThreeDigits) {
  for (const char* tcp : {"192.168.1.20", "999.1.1.1", "0.0.0.0", "1.22.333.4", "127.0.1.1"}) {
    EXPECT_TRUE(IsDottedIpv4(tcp)) << tcp;
  }
  for (const char* serial :
       {"192.168.1", "192.168.1.20.5", "1234.1.1.1", "1..1.1", ".1.1.1", "1.1.1.", "1.1.1.1 ",
        " 1.1.1.1", "a.b.c.d", "COM3", "", "-1", "1.1.1.1\n", "١.1.1.1"}) {
    EXPECT_FALSE(IsDottedIpv4(serial)) << serial;
  }
}

// Leading zeros are stripped per group, so "001" becomes "1" and "000" becomes "0". Ids that are
// not four groups come back unchanged, including the empty string.
TEST(Ipv4Pattern, GroupsAreLookedUpWithoutLeadingZeros) {
  const struct {
    const char* id;
    const char* lookedUp;
  } cases[] = {{"192.168.001.020", "192.168.1.20"},
               {"010.0.0.1", "10.0.0.1"},
               {"000.00.0.100", "0.0.0.100"},
               {"127.0.1.1", "127.0.1.1"},
               {"999.01.1.1", "999.1.1.1"},
               {"COM03", "COM03"},
               {"01.02.03", "01.02.03"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(DecimalIpv4(c.id), c.lookedUp) << c.id;
}

TEST_F(DeviceManagerTest, SerialConnectGreetsTheBoardAndWaitsThreeSeconds) {
  // Every write is answered, so the handshake gets a reply.
  transport_.onWrite = [&](const Bytes&) { transport_.Arrive({0x04, 0x01, 0x01, 0x0D, 0x0A}); };
  Connection connection("COM3");
  ASSERT_EQ(manager_.Connect(connection), 0);

  EXPECT_EQ(connection.serialHandle, 10) << "the caller's record holds the new handle";
  ASSERT_EQ(transport_.writes.size(), 1u);
  EXPECT_EQ(transport_.writes[0], (Bytes{0x04, 0x01, 0x0D, 0x0A}));
  // The handshake's reply is taken in a single read of at most 6 bytes.
  EXPECT_EQ(transport_.readMaxes, (std::vector<uint32_t>{6}));
  // The 3000 ms is the 2 s the fake sleeps in SerialOpen plus the handshake's 1 s wait.
  EXPECT_EQ(clock_.now, std::chrono::milliseconds(3000));
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "COM3");
  EXPECT_EQ(manager_.knownDevices.size(), 1u);
}

TEST_F(DeviceManagerTest, ASilentBoardIsConnectedAllTheSame) {
  // The first read fails and the first write returns an error code, yet the connect still reports
  // 0.
  transport_.readFailures[0] = kReadFailed;
  transport_.writeResults = {kSerialGetOptionFailed};
  EXPECT_EQ(ConnectId("COM3"), 0);
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "COM3");
}

TEST_F(DeviceManagerTest, IdsChooseTheTransport) {
  EXPECT_EQ(ConnectId("192.168.1.20"), 0);
  EXPECT_EQ(transport_.log.back(), "tcp-connect 192.168.1.20:5001");
  EXPECT_EQ(transport_.writes.size(), 0u) << "no handshake over TCP";

  // The malformed ids are not IPv4, so they are tried as serial ports and fail with their mapped
  // codes. The "-1" entry is not reached in this test.
  transport_.openFailures = {{"192.168.1", kSerialOpenFailed}, {"192.168.1.20.5", -8}, {"-1", -8}};
  EXPECT_EQ(ConnectId("192.168.1"), -8);
  EXPECT_EQ(ConnectId("192.168.1.20.5"), -8);
  EXPECT_EQ(transport_.Count("open "), 2);
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "192.168.1.20");
}

TEST_F(DeviceManagerTest, MinusOneNamesTheFirstOpenConnection) {
  // With nothing open, "-1" finds nothing, so Connect falls back to treating it as a port name.
  EXPECT_EQ(manager_.FindConnection("-1"), manager_.noConnection);
  transport_.openFailures["-1"] = kSerialOpenFailed;
  EXPECT_EQ(ConnectId("-1"), -8) << "with nothing open, -1 is tried as a port";
  EXPECT_EQ(manager_.Disconnect("-1"), kNotConnected);

  ASSERT_EQ(ConnectId("COM3"), 0);
  ASSERT_EQ(ConnectId("COM5"), 0);
  EXPECT_EQ(manager_.FindConnection("-1").connectionID, "COM3");
  EXPECT_EQ(manager_.FindConnection("COM5").connectionID, "COM5");
  EXPECT_EQ(manager_.FindConnection("com5"), manager_.noConnection) << "ids are case-sensitive";
  EXPECT_EQ(manager_.FindConnection(""), manager_.noConnection);
  // Once anything is open, "-1" resolves to COM3, which is already connected.
  EXPECT_EQ(ConnectId("-1"), kAlreadyConnected);

  EXPECT_EQ(manager_.Disconnect("-1"), 0);
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "COM5");
}

TEST_F(DeviceManagerTest, ConnectingAnOpenIdChangesNothing) {
  ASSERT_EQ(ConnectId("COM3"), 0);
  const size_t logSize = transport_.log.size();
  // Connect returns before touching the transport, so the log does not grow and neither list gains
  // a duplicate.
  EXPECT_EQ(ConnectId("COM3"), kAlreadyConnected);
  EXPECT_EQ(transport_.log.size(), logSize) << "nothing opened";
  EXPECT_EQ(manager_.openConnections.size(), 1u);
  EXPECT_EQ(manager_.knownDevices.size(), 1u);
}

TEST_F(DeviceManagerTest, FailedConnectsStoreNothing) {
  transport_.openFailures["COM9"] = kSerialOpenFailed;
  transport_.connectResults = {kLostConnection};
  EXPECT_EQ(ConnectId("COM9"), kSerialOpenFailed);
  // A serial failure leaves lastTransportFailure empty, while a TCP failure stores the transport's
  // text.
  EXPECT_EQ(manager_.lastTransportFailure, "");
  EXPECT_EQ(ConnectId("10.0.0.1"), kLostConnection);
  EXPECT_EQ(manager_.lastTransportFailure, "Unable to connect to server!\n");
  EXPECT_TRUE(manager_.openConnections.empty());
  EXPECT_TRUE(manager_.knownDevices.empty());
}

TEST_F(DeviceManagerTest, DisconnectClosesItsOwnHandleAndKeepsTheOrder) {
  ASSERT_EQ(ConnectId("COM3"), 0);          // handle 10
  ASSERT_EQ(ConnectId("192.168.1.20"), 0);  // socket 100
  ASSERT_EQ(ConnectId("COM5"), 0);          // handle 11
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "COM3\r192.168.1.20\rCOM5");
  // Ids are joined by "\r" in connect order with no trailing separator: 4 + 1 + 12 + 1 + 4 = 22
  // characters.
  EXPECT_EQ(manager_.ConnectedDeviceIds().size(), 22u);

  EXPECT_EQ(manager_.Disconnect("COM3"), 0);
  EXPECT_EQ(transport_.log.back(), "close 10");
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "192.168.1.20\rCOM5");
  EXPECT_EQ(manager_.Disconnect("192.168.1.20"), 0);
  EXPECT_EQ(transport_.log.back(), "tcp-close 100");
  // Disconnect does not accept an id a second time.
  EXPECT_EQ(manager_.Disconnect("192.168.1.20"), kNotConnected);
  EXPECT_EQ(manager_.Disconnect("COM5"), 0);
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "");
}

// Reconnecting COM3 gives a new handle, 11, in openConnections. knownDevices keeps the first
// record, with handle 10, and is not duplicated.
TEST_F(DeviceManagerTest, KnownDevicesKeepTheFirstConnection) {
  ASSERT_EQ(ConnectId("COM3"), 0);
  ASSERT_EQ(manager_.Disconnect("COM3"), 0);
  ASSERT_EQ(ConnectId("COM3"), 0);
  ASSERT_EQ(manager_.openConnections.size(), 1u);
  EXPECT_EQ(manager_.openConnections[0].serialHandle, 11);
  ASSERT_EQ(manager_.knownDevices.size(), 1u);
  EXPECT_EQ(manager_.knownDevices[0].serialHandle, 10);
}

TEST(DeviceManagerInstance, IsOneObjectThatWorksThroughTheServicesItIsGiven) {
  DeviceManager& manager = DeviceManager::Instance();
  EXPECT_EQ(&manager, &DeviceManager::Instance());
  VirtualClock clock;
  ScriptedTransport transport;
  manager.UseServices(transport, clock);
  Connection connection("COM3");
  EXPECT_EQ(manager.Connect(connection), 0);
  // SerialRead adds nothing to the log, so the connect shows only the open and the handshake
  // write.
  EXPECT_EQ(transport.log, (std::vector<std::string>{"open COM3", "write"}));
  EXPECT_EQ(clock.now, std::chrono::milliseconds(2000 + 1000))
      << "the port's settle time and the handshake's wait, both on the clock given";
  EXPECT_EQ(manager.Disconnect("COM3"), 0);
  EXPECT_EQ(manager.PollScriptEvents(nullptr), 1);
  // The test's transport and clock are locals about to be destroyed. Restoring platform services
  // keeps the shared Instance from holding references to them.
  manager.UseServices(PlatformTransport(), SystemClock());
}

}  // namespace
}  // namespace pinwright
