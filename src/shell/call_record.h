// The host's record of the latest call into the plug-in. Registration, the
// string resources and script starts read it also from inside handlers and
// the idle poll, after FMExternCallProc has returned.
#pragma once

#include <cstdint>

#include "shell/host_api.h"

namespace pinwright {

HostCallRecord* CurrentCallRecord();
void SetCurrentCallRecord(HostCallRecord* record);

// The host's plug-in interface version, 0 before the first call.
int16_t CurrentSdkVersion();
// The plug-in module the host loaded; null before the first call.
void* GetModuleInstance();

bool IsInitialised();
void SetInitialised(bool initialised);

}  // namespace pinwright
