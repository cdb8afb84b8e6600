/*
 * Converts UTF-16 text to the ANSI code page with two calls to WideCharToMultiByte: one that
 * measures and one that writes.
 */
#include <windows.h>

#include "platform/code_page.h"

namespace pinwright::platform {

std::string Utf16ToNative(const std::u16string& text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  // -1 converts the terminating NUL too, so the sizes include it.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // A failed measure or a failed write gives an empty string, never partial bytes.
  if (size <= 0) return std::string();
  std::string bytes(static_cast<size_t>(size), '\0');
  const int written =
      WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes.data(), size, nullptr, nullptr);
  if (written <= 0) return std::string();
  // Drops the terminating NUL.
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));
  return bytes;
}

}  // namespace pinwright::platform
