/*
 * Routes each host message: the record is stored as the current one first, then Init checks the
 * interface version and registers the functions, Idle runs the script-event poll under the
 * board-work lock, Shutdown unregisters, and GetString fills the host's buffer. Idle does nothing
 * until Init has registered everything, and again once Shutdown clears that flag. Failures never
 * leave FMExternCallProc.
 */
#include "shell/entry_point.h"

#include <atomic>

#include "board/board_lock.h"
#include "board/device_manager.h"
#include "shell/call_record.h"
#include "shell/host_strings.h"
#include "shell/host_values.h"
#include "shell/registration.h"
#include "shell/string_resources.h"

namespace pinwright {
namespace {

constexpr uint8_t kIdleUser = 0;
constexpr uint8_t kIdleUserNot = 1;
constexpr uint8_t kIdleShuttingDown = 4;

void PollScriptEvents() { DeviceManager::Instance().PollScriptEvents(StartHostScript); }

std::atomic<IdlePoll> idlePoll{PollScriptEvents};

// The poll reads boards and starts scripts: board work like a handler's.
void OnUserIdle() {
  // The lock keeps the poll's board reads and script starts from running at the same time as a
  // handler's board work.
  const BoardWorkLock lock(BoardWorkMutex());
  idlePoll.load()();
}

void OnOtherIdle(uint8_t idleType) {
  if (idleType == kIdleUserNot) OnUserIdle();
}

void Init(HostCallRecord& record) {
  // Starts as -1, so a version outside 50 to 255 is refused without anything being registered.
  int64_t answer = kInitWrongVersion;
  if (record.sdkVersion >= kLowestSdkVersion && record.sdkVersion <= kHighestSdkVersion) {
    bool registered = false;
    try {
      registered = RegisterFunctions();
    } catch (...) {
      // RegisterFunctions takes back what it registered before it raises.
    }
    // Only a complete registration sets the flag that lets Idle poll.
    if (registered) SetInitialised(true);
    answer = registered ? kInitAccepted : kInitRegistrationFailed;
  }
  record.resultSlot = static_cast<uint64_t>(answer);
}

void Idle(uint8_t idleType) {
  if (!IsInitialised()) return;
  // Types 0 and 1 both poll; type 4 and every other type do nothing.
  if (idleType == kIdleUser) {
    OnUserIdle();
  } else if (idleType != kIdleShuttingDown) {
    OnOtherIdle(idleType);
  }
}

void Shutdown() {
  // The flag is cleared first, so an Idle message that arrives from here on polls no more.
  SetInitialised(false);
  UnregisterFunctions();
}

void GetString(const HostCallRecord& record) {
  // The host passes its buffer's address in resultSlot.
  auto* buffer = reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(record.resultSlot));
  const auto size = static_cast<uint32_t>(record.outputSize);
  // A zero address in resultSlot ends the call without any write.
  if (buffer == nullptr) return;
  switch (record.messageParameter) {
    case kHostStringName:
      LoadResourceString(buffer, size, kNameResource);
      break;
    case kHostStringAppConfig:
      GetAppConfigString(buffer, size);
      break;
    case kHostStringOptions:
      GetOptionsString(buffer, size);
      break;
    default:
      break;
  }
}

}  // namespace

IdlePoll ReplaceIdlePoll(IdlePoll poll) {
  // A null poll puts the real poll back; the poll it replaces is answered.
  return idlePoll.exchange(poll != nullptr ? poll : PollScriptEvents);
}

void Dispatch(HostCallRecord& record) {
  SetCurrentCallRecord(&record);
  switch (record.messageNumber) {
    case kHostMessageInit:
      Init(record);
      break;
    case kHostMessageIdle:
      Idle(record.messageParameter);
      break;
    case kHostMessageShutdown:
      Shutdown();
      break;
    case kHostMessageGetString:
      GetString(record);
      break;
    default:
      break;
  }
}

}  // namespace pinwright

// Nothing may unwind into the host: every failure ends here at the latest.
extern "C" PINWRIGHT_EXPORT void FMExternCallProc(HostCallRecord* record) {
  // A null record is ignored.
  if (record == nullptr) return;
  try {
    pinwright::Dispatch(*record);
  } catch (...) {
  }
}
