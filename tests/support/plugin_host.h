// Plays FileMaker for end-to-end tests: loads the plug-in through its entry
// point (linked in), calls its registered functions with text parameters and
// reads back results and the session's last error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/host_api.h"

namespace pinwright::testing {

class PluginHost {
 public:
  explicit PluginHost(int16_t sdkVersion = 57, uint64_t sessionId = 1);
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  int64_t initAnswer() const { return initAnswer_; }

  // Calls a registered function by its name; answers the result text.
  std::string Call(const std::string& function, const std::vector<std::string>& parameters);
  // The calling session's last error, as Arduino_Get would report it.
  std::string LastError();
  std::string LastErrorMessage();
  void Idle(uint8_t idleType);

 private:
  void Send(uint8_t message, uint8_t parameter = 0);

  // Like a host, a fresh record for every message: the plug-in may read the
  // latest one between messages, so it lives until the next message, but a
  // plug-in that kept an older one reads freed memory.
  static std::unique_ptr<HostCallRecord> record_;
  uint64_t sessionId_;
  int16_t sdkVersion_;
  int64_t initAnswer_ = 0;
};

}  // namespace pinwright::testing
