// The plug-in's one exported function: the host sends every message here.
#pragma once

#include <cstdint>

#include "shell/host_api.h"

#if defined(_WIN32)
#define PINWRIGHT_EXPORT __declspec(dllexport)
#else
#define PINWRIGHT_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PINWRIGHT_EXPORT void FMExternCallProc(HostCallRecord* record);

namespace pinwright {

// Init answers, written to resultSlot as 64-bit signed values.
inline constexpr int64_t kInitWrongVersion = -1;
inline constexpr int64_t kInitRegistrationFailed = -2;
// The interface version the plug-in was built for.
inline constexpr int64_t kInitAccepted = 57;

inline constexpr int16_t kLowestSdkVersion = 50;
inline constexpr int16_t kHighestSdkVersion = 255;

// What Idle messages of types 0 and 1 run: one script-event poll of the
// DeviceManager. Answers the poll it replaces, so a test can count polls and
// put the real one back.
using IdlePoll = void (*)();
IdlePoll ReplaceIdlePoll(IdlePoll poll);

// Stores the record as the current one and handles its message; may raise.
void Dispatch(HostCallRecord& record);

}  // namespace pinwright
