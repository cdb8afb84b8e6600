/*
 * Turns any text into one printable UTF-8 line. It walks the UTF-16 units, converts each run that
 * needs no escape in one piece, and writes the escape in place of each unit that does. The UTF-8
 * overload converts to UTF-16 first and then takes the same path.
 */
#include "visible_text.h"

#include <cstdio>

#include "unicode.h"

namespace fmhost {

std::string Visible(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // `plainStart` marks where the current unescaped run begins; flushPlain converts the run from
  // there up to `end`.
  size_t plainStart = 0;
  const auto flushPlain = [&](size_t end) {
    out += fmwrapper::unicode::Utf16ToUtf8(text.substr(plainStart, end - plainStart));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
    const bool lowSurrogate = unit >= 0xDC00 && unit <= 0xDFFF;
    if (highSurrogate && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a proper pair stays as it is
      continue;
    }
    const char* escape = nullptr;
    char hex[8];
    if (unit == u'\\') {
      escape = "\\\\";
    } else if (unit == u'\r') {
      escape = "\\r";
    } else if (unit == u'\n') {
      escape = "\\n";
    } else if (unit == u'\t') {
      escape = "\\t";
    } else if (unit < 0x20 || unit == 0x7F || highSurrogate || lowSurrogate) {
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
      escape = hex;
    }
    if (escape != nullptr) {
      flushPlain(i);
      out += escape;
      plainStart = i + 1;
    }
  }
  // Converts the run after the last escape, which is the whole text when nothing needed escaping.
  flushPlain(text.size());
  return out;
}

std::string Visible(std::string_view utf8) {
  return Visible(fmwrapper::unicode::Utf8ToUtf16(utf8));
}

}  // namespace fmhost
