// The script-event queue of the DeviceManager and its idle-time poll.
#include "board/script_events.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "board/device_manager.h"
#include "board/pins.h"
#include "board/protocol/frame.h"
#include "board/protocol/number_text.h"
#include "board/protocol/read.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

constexpr uint32_t kPinReadLength = 5;
constexpr uint8_t kScriptControl = 0;
constexpr char kAllBoards[] = "all";

struct PollOutcome {
  enum Kind { kDrop, kKeep, kStarted };
  Kind kind = kKeep;
  double value = 0.0;
  uint16_t hostCode = 0;
};

// The board's current open connection, by its exact id: a handle that the
// board's first connection kept may have been closed since, and its number
// reused for another board or file.
Connection* OpenConnectionNamed(DeviceManager& manager, const std::string& id) {
  const auto open = std::find_if(manager.openConnections.begin(), manager.openConnections.end(),
                                 [&](const Connection& c) { return c.connectionID == id; });
  return open != manager.openConnections.end() ? &*open : nullptr;
}

bool WasEverConnected(const DeviceManager& manager, const std::string& id) {
  return std::any_of(manager.knownDevices.begin(), manager.knownDevices.end(),
                     [&](const Connection& c) { return c.connectionID == id; });
}

// Reads the event's pin and starts its script when the change rule holds.
// Nothing raised here leaves: a failed exchange, a reply that is not a number
// or a host that fails the script start leave the event as it was, to be
// read again in its turn.
PollOutcome Serve(DeviceManager& manager, const ScriptEvent& event,
                  const ScriptStarter& startScript) {
  if (!WasEverConnected(manager, event.connectionID)) return {PollOutcome::kDrop};
  uint8_t code = 0;
  if (event.eventName == kOnInputChange) {
    code = kReadInputState;
  } else if (event.eventName == kOnSensorChange) {
    code = kReadAnalog;
  } else {
    return {PollOutcome::kDrop};
  }
  // A board that is not open now keeps its events until it is connected
  // again.
  Connection* const connection = OpenConnectionNamed(manager, event.connectionID);
  if (connection == nullptr) return {PollOutcome::kKeep};

  try {
    const std::array<uint8_t, kPinReadLength> command = {
        kOpcodeRead, code, static_cast<uint8_t>(event.pin), 0x0D, 0x0A};
    std::string reading;
    // A failed exchange leaves the reading empty, which is no number.
    manager.Transact(*connection, command.data(), kPinReadLength, reading, kTypeOfDataNumber);
    const std::optional<double> value = ParseDouble(reading);
    if (!value) return {PollOutcome::kKeep};
    if (!ScriptEventTriggers(event, *value)) return {PollOutcome::kKeep};
    const uint16_t hostCode = startScript(event.fileName, event.scriptName,
                                          ScriptEventParameter(event, reading), kScriptControl);
    return {PollOutcome::kStarted, *value, hostCode};
  } catch (...) {
    return {PollOutcome::kKeep};
  }
}

}  // namespace

bool ScriptEventTriggers(const ScriptEvent& event, double value) {
  const bool tooSmallFall =
      event.lastValue >= value && event.changeAmount > event.lastValue - value;
  const bool tooSmallRise = value > event.lastValue && event.changeAmount > value - event.lastValue;
  const bool belowThreshold = event.threshold > value;
  return !(tooSmallFall || tooSmallRise || belowThreshold);
}

std::string ScriptEventParameter(const ScriptEvent& event, const std::string& reading) {
  return event.connectionID + '\r' + PinName(static_cast<uint32_t>(event.pin)) + '\r' + reading;
}

int32_t DeviceManager::QueueScriptEvent(ScriptEvent event) {
  scriptEvents.push_back(std::move(event));
  return kNoError;
}

int32_t DeviceManager::PollScriptEvents(const ScriptStarter& startScript) {
  if (scriptEvents.empty()) return 1;
  try {
    // Off the queue while it is served: a call that the script start lets
    // the host make may change the queue meanwhile.
    ScriptEvent event = scriptEvents.front();
    scriptEvents.pop_front();
    const PollOutcome outcome = Serve(*this, event, startScript);
    if (outcome.kind == PollOutcome::kDrop) return 0;
    if (outcome.kind == PollOutcome::kStarted) event.lastValue = outcome.value;
    scriptEvents.push_back(std::move(event));
    return outcome.kind == PollOutcome::kStarted ? static_cast<int16_t>(outcome.hostCode) : 0;
  } catch (...) {
    // No memory to copy the event or to queue it again; the host's idle
    // message must not fail.
    return 0;
  }
}

int32_t DeviceManager::RemoveScriptEvents(const std::string& connectionID,
                                          const std::string& eventName,
                                          const std::string& scriptName) {
  if (!eventName.empty() && eventName != kOnInputChange && eventName != kOnSensorChange) {
    return kWrongParameter;
  }
  if (connectionID.empty() || connectionID == kAllBoards) {
    scriptEvents.clear();
    return kNoError;
  }
  const auto matches = [&](const ScriptEvent& event) {
    return event.connectionID == connectionID &&
           (eventName.empty() || event.eventName == eventName) &&
           (scriptName.empty() || event.scriptName == scriptName);
  };
  scriptEvents.erase(std::remove_if(scriptEvents.begin(), scriptEvents.end(), matches),
                     scriptEvents.end());
  return kNoError;
}

}  // namespace pinwright
