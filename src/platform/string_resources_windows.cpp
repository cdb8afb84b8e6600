#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/string_resources.h"

namespace pinwright::platform {
namespace {

HMODULE OwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&OwnModule), &module);
  return module;
}

}  // namespace

uint32_t LoadStringResource(void* module, uint32_t id, uint16_t* buffer, uint32_t size) {
  // LoadStringW reads a size of 0 as a request for a pointer into the
  // resource itself, which would be written over the caller's buffer.
  if (size == 0 || buffer == nullptr) return 0;
  buffer[0] = 0;
  const HINSTANCE instance = module != nullptr ? static_cast<HINSTANCE>(module) : OwnModule();
  const int limit = static_cast<int>(std::min<uint32_t>(size, INT_MAX));
  const int copied =
      LoadStringW(instance, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(buffer), limit);
  return copied > 0 ? static_cast<uint32_t>(copied) : 0;
}

}  // namespace pinwright::platform
