#include <dlfcn.h>

#include <stdexcept>

#include "plugin_module.h"

namespace fmhost {

PluginModule::PluginModule(const std::string& path) {
  // The plug-in's FM_ symbols resolve against the libFMWrapper.so that fmhost
  // itself links; its own symbols stay private to it.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(dlerror());
  void* const symbol = dlsym(handle_, "FMExternCallProc");
  if (symbol == nullptr) {
    const std::string reason = dlerror();
    dlclose(handle_);
    throw std::runtime_error(reason);
  }
  entryPoint_ = reinterpret_cast<EntryPoint>(symbol);
}

PluginModule::~PluginModule() { dlclose(handle_); }

}  // namespace fmhost
