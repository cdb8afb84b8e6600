// The outcome of each host session's latest recorded call, for
// Arduino_Get( "lastError" ). Entries live as long as the plug-in is loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pinwright {

struct LastErrorEntry {
  int32_t code = 0;
  std::string message;
};

// A server host may evaluate several sessions' calculations at once, so the
// table is locked; each operation is all or nothing.
void RecordLastError(uint64_t sessionId, LastErrorEntry entry);
std::optional<LastErrorEntry> FindLastError(uint64_t sessionId);
size_t LastErrorSessionCount();

}  // namespace pinwright
