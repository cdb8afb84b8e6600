// The one process-wide owner of the board links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "board/clock.h"
#include "board/connection.h"
#include "board/script_events.h"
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
  // bytes; `length` of them are sent. A TCP record whose link failed in an
  // earlier exchange is connected again first; -20 when no board answers.
  int32_t Transact(Connection& connection, const uint8_t* command, uint32_t length,
                   std::string& result, int32_t mode);

  // The message for a call that failed with `code`: `text` when it says
  // anything, else for a TCP failure the transport's own words ("ERROR
  // writing to socket", "Unable to connect to server!\n"), which tell the
  // user more than the error table's "Lost connection".
  std::string FailureText(int32_t code, std::string text = {}) const;

  // Ask the board whether its character display, or its stepper driver, is
  // switched on. False with the query's code and message when the board did
  // not answer 0 or 1; `code` is 0 and `message` empty otherwise.
  bool IsLcdEnabled(Connection& connection, int32_t& code, std::string& message);
  bool IsStepperEnabled(Connection& connection, int32_t& code, std::string& message);

  // The script-event queue (script_events.cpp). QueueScriptEvent appends a
  // copy and checks nothing; it answers 0.
  int32_t QueueScriptEvent(ScriptEvent event);
  // Serves the event at the front of the queue, once per host idle message:
  // reads its pin through the board's open connection and starts its script
  // when the change rule holds; the event goes back at the end of the queue.
  // 1 when the queue was empty; the host's code of a script start; else 0.
  // Never raises: an event whose poll fails goes back unchanged.
  int32_t PollScriptEvents(const ScriptStarter& startScript);
  // -50 (queue untouched) unless eventName is empty, kOnInputChange or
  // kOnSensorChange. An empty connectionID or "all" empties the queue;
  // another removes that board's events whose event name and script name
  // match the arguments (an empty argument matches every name).
  int32_t RemoveScriptEvents(const std::string& connectionID, const std::string& eventName,
                             const std::string& scriptName);

  Transport& transport() { return *transport_; }
  Clock& clock() { return *clock_; }

  int32_t lastCommandLength = 0;
  Connection noConnection{};  // returned when a lookup fails; never changed
  std::deque<ScriptEvent> scriptEvents;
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
  // Closes the socket the record holds before it opens a new one into it;
  // the connect's code.
  int32_t Reconnect(Connection& connection);
  // Reads and forgets what is queued on a serial port.
  void DrainSerial(const Connection& connection);
  int32_t TransactSerial(Connection& connection, const uint8_t* command, uint32_t length,
                         std::string& result, int32_t mode);
  int32_t TransactTcp(Connection& connection, const uint8_t* command, uint32_t length,
                      std::string& result, int32_t mode);

  Transport* transport_;
  Clock* clock_;
};

}  // namespace pinwright
