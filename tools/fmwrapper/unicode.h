// Conversions between the host's UTF-16 texts and byte strings; shared by the
// library and fmhost.
#pragma once

#include <string>
#include <string_view>

namespace fmwrapper::unicode {

// Malformed input becomes U+FFFD, one per bad byte or lone surrogate, so a
// conversion never fails.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The system's native code page: the ANSI code page on Windows, UTF-8 here.
std::u16string NativeToUtf16(const char* nulEnded);

// The host's own lower-casing of one UTF-16 unit: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic. The same on every platform and in every
// locale.
char16_t ToLowerUnit(char16_t unit);

}  // namespace fmwrapper::unicode
