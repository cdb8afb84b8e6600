#include "shell/call_record.h"

#include <atomic>

namespace pinwright {
namespace {

// Atomics cost nothing here and keep a server host that calls from several
// threads from tearing the values.
std::atomic<HostCallRecord*> currentCallRecord{nullptr};
std::atomic<bool> initialised{false};

}  // namespace

HostCallRecord* CurrentCallRecord() { return currentCallRecord.load(); }

void SetCurrentCallRecord(HostCallRecord* record) { currentCallRecord.store(record); }

int16_t CurrentSdkVersion() {
  const HostCallRecord* record = CurrentCallRecord();
  return record != nullptr ? record->sdkVersion : int16_t{0};
}

void* GetModuleInstance() {
  const HostCallRecord* record = CurrentCallRecord();
  return record != nullptr ? record->moduleInstance : nullptr;
}

bool IsInitialised() { return initialised.load(); }

void SetInitialised(bool value) { initialised.store(value); }

}  // namespace pinwright
