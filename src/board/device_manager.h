// The one process-wide owner of the board links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/clock.h"
#include "board/connection.h"
#include "board/transport/transport.h"

namespace pinwright {

// How EEPROM bytes of a read reply are rendered.
enum TypeOfData : int32_t { kTypeOfDataText = 1, kTypeOfDataNumber = 2 };

inline constexpr int32_t kBoardTcpPort = 5001;

class DeviceManager {
 public:
  // The plug-in's manager: platform transport, system clock. Built on first use.
  static DeviceManager& Instance();

  DeviceManager(Transport& transport, Clock& clock);
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  // Lets tests run the plug-in's own manager against a scripted board and
  // virtual time. The transport waits on the same clock.
  void UseServices(Transport& transport, Clock& clock);

  // The open connection named `id`; "-1" names the first open connection.
  // noConnection when nothing matches. Valid until the next Connect or
  // Disconnect.
  Connection& FindConnection(const std::string& id);
  // Opens the board the record names (a dotted IPv4 id over TCP port 5001,
  // anything else as a serial port, greeted with the handshake) and stores
  // copies. -21 when the id is open already; the transport's code otherwise.
  int32_t Connect(Connection& connection);
  // Closes and forgets the open connection named `id`; -20 when none is.
  int32_t Disconnect(std::string id);
  // The open ids in connect order, one CR between two.
  std::string ConnectedDeviceIds() const;

  // One command/reply exchange (transact.cpp). `command` holds at least two
  // bytes; `length` of them are sent.
  int32_t Transact(Connection& connection, const uint8_t* command, uint32_t length,
                   std::string& result, int32_t mode);

  // Ask the board whether its character display, or its stepper driver, is
  // switched on. False with the query's code and message when the board did
  // not answer 0 or 1; `code` is 0 and `message` empty otherwise.
  bool IsLcdEnabled(Connection& connection, int32_t& code, std::string& message);
  bool IsStepperEnabled(Connection& connection, int32_t& code, std::string& message);

  // Served from the host's idle time; 1 when there was nothing to serve.
  int32_t PollScriptEvents();

  Transport& transport() { return *transport_; }
  Clock& clock() { return *clock_; }

  int32_t lastCommandLength = 0;
  Connection noConnection{};  // returned when a lookup fails; never changed
  std::vector<Connection> knownDevices;
  std::vector<Connection> openConnections;
  // The transport's text of the latest TCP failure that Connect or Transact
  // answered with; empty after a call that had none.
  std::string lastTransportFailure;

 private:
  // Index of the open connection `id` names, or openConnections.size().
  size_t IndexOf(const std::string& id) const;
  // Serial port or socket, by the record's kind.
  int32_t CloseLink(const Connection& connection);
  // Closes the socket the record holds before it opens a new one into it.
  void Reconnect(Connection& connection);
  int32_t TransactSerial(Connection& connection, const uint8_t* command, uint32_t length,
                         std::string& result, int32_t mode);
  int32_t TransactTcp(Connection& connection, const uint8_t* command, uint32_t length,
                      std::string& result, int32_t mode);

  Transport* transport_;
  Clock* clock_;
};

}  // namespace pinwright
