// A loaded plug-in file and its entry point. Unloaded when the object dies.
#pragma once

#include <memory>
#include <string>

#include "shell/host_api.h"

namespace fmhost {

using EntryPoint = void (*)(HostCallRecord*);

class PluginModule {
 public:
  // Throws std::runtime_error with the system's reason when the file cannot be
  // loaded or has no FMExternCallProc. `path` is UTF-8.
  explicit PluginModule(const std::string& path);
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // What the host puts in HostCallRecord::moduleInstance.
  void* handle() const { return handle_; }
  EntryPoint entryPoint() const { return entryPoint_; }

 private:
  void* handle_ = nullptr;
  EntryPoint entryPoint_ = nullptr;
};

}  // namespace fmhost
