/*
 * Loads a plug-in DLL on Windows and finds its FMExternCallProc. The UTF-8 path is widened to
 * UTF-16 for LoadLibraryW. Windows error codes become "error N: text" reasons in the
 * std::runtime_error. The module is freed when the object dies, and also when the entry point is
 * missing.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "plugin_module.h"

namespace fmhost {
namespace {

// The first call gives the length including the terminator, because the input length is -1. For
// example, "ab" gives 3, and the trailing NUL is then cut off. If the conversion fails, it returns
// 0; one unit is allocated anyway so that the resize leaves an empty string.
std::wstring Widen(const std::string& utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units > 0 ? units : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
  wide.resize(wide.size() - 1);
  return wide;
}

// When FormatMessageA finds no text, it returns 0, and the result is just "error N". Otherwise the
// trailing CR and LF the system appends are removed.
std::string SystemMessage(DWORD code) {
  char buffer[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, buffer, sizeof buffer, nullptr);
  std::string message(buffer, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

}  // namespace

PluginModule::PluginModule(const std::string& path) {
  // FMWrapper.dll is found beside fmhost.exe, the first place Windows looks.
  const HMODULE module = LoadLibraryW(Widen(path).c_str());
  if (module == nullptr) throw std::runtime_error(SystemMessage(GetLastError()));
  const FARPROC symbol = GetProcAddress(module, "FMExternCallProc");
  if (symbol == nullptr) {
    // Read before FreeLibrary, which could change the thread's last error.
    const DWORD code = GetLastError();
    FreeLibrary(module);
    throw std::runtime_error("no FMExternCallProc (" + SystemMessage(code) + ")");
  }
  handle_ = module;
  // Goes through void* because FARPROC is a function pointer type of its own.
  entryPoint_ = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(symbol));
}

PluginModule::~PluginModule() { FreeLibrary(static_cast<HMODULE>(handle_)); }

}  // namespace fmhost
