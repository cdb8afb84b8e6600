#include "shell/last_errors.h"

#include <map>
#include <mutex>

namespace pinwright {
namespace {

struct LastErrorTable {
  std::mutex mutex;
  std::map<uint64_t, LastErrorEntry> entries;
};

// Built by static initialisation, before the host's first call, and kept
// until the module is unloaded.
LastErrorTable lastErrors;

}  // namespace

void RecordLastError(uint64_t sessionId, LastErrorEntry entry) {
  const std::lock_guard<std::mutex> lock(lastErrors.mutex);
  lastErrors.entries.insert_or_assign(sessionId, std::move(entry));
}

std::optional<LastErrorEntry> FindLastError(uint64_t sessionId) {
  const std::lock_guard<std::mutex> lock(lastErrors.mutex);
  const auto found = lastErrors.entries.find(sessionId);
  if (found == lastErrors.entries.end()) return std::nullopt;
  return found->second;
}

size_t LastErrorSessionCount() {
  const std::lock_guard<std::mutex> lock(lastErrors.mutex);
  return lastErrors.entries.size();
}

}  // namespace pinwright
