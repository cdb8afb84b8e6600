// The one process-wide owner of the board links.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/clock.h"
#include "board/connection.h"
#include "board/transport/transport.h"

namespace pinwright {

// How EEPROM bytes of a read reply are rendered.
enum TypeOfData : int32_t { kTypeOfDataText = 1, kTypeOfDataNumber = 2 };

class DeviceManager {
 public:
  // The plug-in's manager: platform transport, system clock. Built on first use.
  static DeviceManager& Instance();

  DeviceManager(Transport& transport, Clock& clock);
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  // Lets tests run the plug-in's own manager against a scripted board and
  // virtual time.
  void UseServices(Transport& transport, Clock& clock);

  Connection& FindConnection(const std::string& id);
  int32_t Connect(Connection& connection);
  int32_t Disconnect(std::string id);
  std::string ConnectedDeviceIds() const;

  // One command/reply exchange; see transact.cpp.
  int32_t Transact(Connection& connection, const uint8_t* command, uint32_t length,
                   std::string& result, int32_t mode);

  // Served from the host's idle time; 1 when there was nothing to serve.
  int32_t PollScriptEvents();

  Transport& transport() { return *transport_; }
  Clock& clock() { return *clock_; }

  int32_t lastCommandLength = 0;
  Connection noConnection{};  // returned when a lookup fails; never changed
  std::vector<Connection> knownDevices;
  std::vector<Connection> openConnections;

 private:
  Transport* transport_;
  Clock* clock_;
};

}  // namespace pinwright
