// One run of the stand-in host: the call record it keeps for the plug-in,
// the session its calculations run in, and the commands that drive both.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fmwrapper_control.h"
#include "hang_watchdog.h"
#include "plugin_module.h"
#include "shell/host_api.h"

namespace fmhost {

class HostSession {
 public:
  // `watchdog` ends the run when a command given a bound ("within") hangs.
  HostSession(EntryPoint entryPoint, void* moduleInstance, std::ostream& out,
              HangWatchdog& watchdog);

  // Runs one command line. Throws SyntaxError for a line it cannot read;
  // answers false once the line asked to quit.
  bool Execute(std::string_view line);

 private:
  void Init(std::string_view arguments);
  void GetString(std::string_view command, uint8_t stringId, std::string_view arguments);
  void ListFunctions();
  void CallFunction(std::string_view expression);
  void RunStep(std::string_view arguments);
  void CallHandler(const fmwrapper::RegisteredEntry& entry,
                   const std::vector<std::u16string>& parameters);
  void Idle(std::string_view arguments);
  void Send(uint8_t message, uint8_t parameter);
  void ReportScriptStarts();
  bool ExecuteWithin(std::string_view arguments);

  EntryPoint entryPoint_;
  // What the next message's record holds. Each message goes in a fresh copy,
  // as a host's would: the plug-in may read the latest one between messages,
  // so it lives until the next message replaces it.
  HostCallRecord record_{};
  std::unique_ptr<HostCallRecord> latest_;
  std::ostream& out_;
  HangWatchdog& watchdog_;
  uint64_t sessionId_ = 1;
  size_t scriptStartsShown_ = 0;
};

}  // namespace fmhost
