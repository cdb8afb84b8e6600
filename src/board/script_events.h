// Script events: a watched pin of a board and the host script to start when
// its value changes enough. Queued by Arduino_SetScriptEvent, served one per
// host idle message by DeviceManager::PollScriptEvents.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pinwright {

inline constexpr char kOnInputChange[] = "oninputchange";
inline constexpr char kOnSensorChange[] = "onsensorchange";

struct ScriptEvent {
  std::string connectionID;
  std::string eventName;   // kOnInputChange or kOnSensorChange
  std::string scriptName;  // never empty in a queued event
  std::string fileName;    // the host file whose script is started
  int32_t pin = 0;
  double changeAmount = 1.0;
  double threshold = 0.0;
  double lastValue = 0.0;  // the value that last started the script
};

// Starts a host script with a text parameter: (file name, script name,
// parameter, control) -> the host's code. The plug-in passes StartHostScript;
// the board link itself knows nothing of the host.
using ScriptStarter =
    std::function<uint16_t(const std::string&, const std::string&, const std::string&, uint8_t)>;

// Whether `value` starts the event's script: it moved at least changeAmount
// from lastValue and reached threshold. Every comparison with a value that is
// not a number is false, so such a value always triggers.
bool ScriptEventTriggers(const ScriptEvent& event, double value);

// The started script's parameter: connectionID CR pin name CR reading.
std::string ScriptEventParameter(const ScriptEvent& event, const std::string& reading);

}  // namespace pinwright
