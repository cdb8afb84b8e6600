// The plug-in's own strings are bytes in the system's native code page: the
// ANSI code page on Windows, UTF-8 elsewhere.
#pragma once

#include <string>

namespace pinwright::platform {

// Converts UTF-16 text to the native code page; characters the code page
// cannot hold become its default character. Stops at a NUL unit.
std::string Utf16ToNative(const std::u16string& text);

}  // namespace pinwright::platform
