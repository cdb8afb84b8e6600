// Arduino_SetScriptEvent: watch a pin of a board and start a script of the
// calling file when its value changes enough; with an empty script name,
// stop watching. No board is talked to here: the idle-time poll reads them.
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "board/device_manager.h"
#include "board/pins.h"
#include "board/protocol/ascii_text.h"
#include "board/protocol/number_text.h"
#include "board/script_events.h"
#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "shell/error_codes.h"
#include "shell/host_values.h"
#include "shell/results.h"

namespace pinwright {
namespace {

constexpr const char* kScriptEventNames[] = {kOnInputChange, kOnSensorChange};
constexpr uint32_t kScriptEventNameCount = 2;
enum ScriptEventRow : int32_t { kInputChangeRow = 0, kSensorChangeRow = 1 };

constexpr uint32_t kLeastParameters = 3;
constexpr uint32_t kMostParameters = 6;
constexpr int32_t kNoPinGiven = -1;
constexpr int32_t kLastDigitalPin = kFirstAnalogPin - 1;

struct EventParameters {
  std::string connectionID;
  std::string eventName;
  std::string scriptName;
  int32_t pin = kNoPinGiven;
  double changeAmount = 1.0;
  double threshold = 0.0;
};

// Reads the optional parameters from the last one given down to the 4th,
// then the three required ones; nothing when one of them is not valid. A
// host that fails while a text is read raises its failure (-50 from the
// handler frame): an empty script name would turn a new event into a
// removal of the board's events.
std::optional<EventParameters> ReadParameters(const void* parameters, uint32_t count) {
  std::string texts[kMostParameters];
  for (uint32_t index = count; index-- > 0;) {
    texts[index] = TextToStringOrRaise(ParameterText(parameters, index));
  }
  const auto text = [&](uint32_t index) { return texts[index]; };
  EventParameters read;
  if (count >= 6) {
    const std::optional<double> threshold = ParseDouble(text(5));
    if (!threshold) return std::nullopt;
    read.threshold = *threshold;
  }
  if (count >= 5) {
    const std::optional<double> changeAmount = ParseDouble(text(4));
    if (!changeAmount) return std::nullopt;
    read.changeAmount = *changeAmount;
  }
  if (count >= 4) {
    read.pin = PinFromName(text(3));
    if (read.pin < 0) return std::nullopt;
  }
  read.scriptName = text(2);
  read.eventName = AsciiLower(text(1));
  read.connectionID = text(0);
  return read;
}

// The event's pin, its default filled in; kNoPinGiven when the pin does not
// fit the event.
int32_t PinForEvent(int32_t row, int32_t pin) {
  switch (row) {
    case kInputChangeRow:
      if (pin == kNoPinGiven) return 0;
      return pin <= kLastDigitalPin ? pin : kNoPinGiven;
    case kSensorChangeRow:
      if (pin == kNoPinGiven) return kFirstAnalogPin;
      return pin >= kFirstAnalogPin && pin <= kLastPin ? pin : kNoPinGiven;
    default:
      return kNoPinGiven;
  }
}

// Adds the event or removes events, and reports the outcome.
void ChangeQueue(DeviceManager& manager, const EventParameters& read, const void* env,
                 const void* parameters, void* result) {
  if (read.scriptName.empty()) {
    const int32_t code = manager.RemoveScriptEvents(read.connectionID, read.eventName, "");
    SetFunctionResult(static_cast<int16_t>(code), code == kNoError ? "0" : "", result, env);
    return;
  }
  const int32_t row =
      FindKeyword(ParameterText(parameters, 1), kScriptEventNames, kScriptEventNameCount);
  const int32_t pin = PinForEvent(row, read.pin);
  if (pin == kNoPinGiven) {
    SetFunctionResult(kWrongParameter, "", result, env);
    return;
  }
  ScriptEvent event;
  event.connectionID = read.connectionID;
  event.eventName = read.eventName;
  event.scriptName = read.scriptName;
  event.fileName = GetHostValue(env, "FileName");
  event.pin = pin;
  event.changeAmount = read.changeAmount;
  event.threshold = read.threshold;
  manager.QueueScriptEvent(std::move(event));
  SetFunctionResult(kNoError, "0", result, env);
}

void SetScriptEvent(const void* env, const void* parameters, void* result) {
  const uint32_t count = ParameterCount(parameters);
  if (count < kLeastParameters || count > kMostParameters) {
    SetFunctionResult(kWrongParameter, "", result, env);
    return;
  }
  const std::optional<EventParameters> read = ReadParameters(parameters, count);
  if (!read) {
    SetFunctionResult(kWrongParameter, "", result, env);
    return;
  }
  DeviceManager& manager = DeviceManager::Instance();
  // What the caller is told must match the queue: a failure to tell undoes
  // the change, and the handler frame reports -50.
  std::deque<ScriptEvent> before = manager.scriptEvents;
  try {
    ChangeQueue(manager, *read, env, parameters, result);
  } catch (...) {
    manager.scriptEvents.swap(before);
    throw;
  }
}

}  // namespace

// Whatever fails once the parameters are read (a host failure in the keyword
// lookup or the file name, no memory to queue the event) is reported by the
// handler frame as -50, with the queue as it was.
int16_t Arduino_SetScriptEvent(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] { SetScriptEvent(env, parameters, result); });
}

}  // namespace pinwright
