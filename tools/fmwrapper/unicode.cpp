/*
 * Converts text between UTF-8, UTF-16 and the system's native encoding, and lower-cases single
 * UTF-16 units from a fixed table of ranges. Both UTF converters walk their input once, check each
 * sequence and append whole code points through the two private encoders, so bad input becomes
 * U+FFFD rather than an error. NativeToUtf16 is the only function here that throws, and only on
 * Windows, where it goes through the ANSI code page; elsewhere it is the UTF-8 decoder.
 */
#include "unicode.h"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "host_failure.h"

namespace fmwrapper::unicode {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points at or above 0x10000 become a surrogate pair: U+1F600 leaves 0xF600 after the
// subtraction, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// The code point's size picks one to four bytes: U+00E9 becomes 0xC3 0xA9, since 0xE9 >> 6 is 3
// and 0xE9 & 0x3F is 0x29.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    // A lead byte that fits none of the patterns above, such as a stray continuation byte, leaves
    // length at 0. A sequence cut off by the end of input fails here before any byte past the end
    // is read.
    bool valid = length != 0 && i + length <= utf8.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and encoded surrogates. Only the lead byte is
    // skipped on failure, so each continuation byte after it is replaced on its own pass: C0 80
    // gives two U+FFFD.
    valid = valid && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (valid) {
      AppendCodePoint(out, cp);
      i += length;
    } else {
      out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    // A high surrogate joins the next unit only when that unit is a low surrogate: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and the extra ++i skips the low half.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

#if defined(_WIN32)
std::u16string NativeToUtf16(const char* nulEnded) {
  const int length = static_cast<int>(std::strlen(nulEnded));
  // Empty text returns early, so a zero count from the sizing call below can only mean that the
  // bytes did not convert.
  if (length == 0) return {};
  const int units = MultiByteToWideChar(CP_ACP, 0, nulEnded, length, nullptr, 0);
  if (units <= 0) throw detail::GeneralFailure("text is not in the native code page");
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, nulEnded, length, wide.data(), units);
  return std::u16string(wide.begin(), wide.end());
}
#else
std::u16string NativeToUtf16(const char* nulEnded) { return Utf8ToUtf16(nulEnded); }
#endif

char16_t ToLowerUnit(char16_t unit) {
  const auto u = static_cast<uint32_t>(unit);
  const auto lower = [](uint32_t value) { return static_cast<char16_t>(value); };
  // Runs where upper and lower case alternate: the upper case is the even
  // (or, with oddUpper, the odd) unit and its lower case follows it.
  const auto alternating = [u](uint32_t first, uint32_t last, bool oddUpper) {
    return u >= first && u <= last && (u % 2 == 1) == oddUpper;
  };
  if (u >= 'A' && u <= 'Z') return lower(u + 0x20);
  if (u < 0xC0) return unit;
  // Latin-1: À..Þ except ×.
  if (u <= 0xDE) return u == 0xD7 ? unit : lower(u + 0x20);
  // Latin Extended-A.
  if (u == 0x130) return u'i';
  if (u == 0x178) return 0xFF;
  // Ā (0x100) becomes 0x101, and in the odd-upper runs Ĺ (0x139) becomes 0x13A. A unit of the
  // other parity, such as 0x131, matches no test and comes back unchanged.
  if (alternating(0x100, 0x137, false) || alternating(0x14A, 0x177, false)) return lower(u + 1);
  if (alternating(0x139, 0x148, true) || alternating(0x179, 0x17E, true)) return lower(u + 1);
  // Greek.
  if (u == 0x386) return 0x3AC;
  if (u >= 0x388 && u <= 0x38A) return lower(u + 0x25);
  if (u == 0x38C) return 0x3CC;
  if (u == 0x38E || u == 0x38F) return lower(u + 0x3F);
  if ((u >= 0x391 && u <= 0x3A1) || (u >= 0x3A3 && u <= 0x3AB)) return lower(u + 0x20);
  // Cyrillic.
  if (u >= 0x400 && u <= 0x40F) return lower(u + 0x50);
  if (u >= 0x410 && u <= 0x42F) return lower(u + 0x20);
  if (alternating(0x460, 0x481, false) || alternating(0x48A, 0x4BF, false)) return lower(u + 1);
  if (u == 0x4C0) return 0x4CF;
  if (alternating(0x4C1, 0x4CE, true)) return lower(u + 1);
  if (alternating(0x4D0, 0x4FF, false)) return lower(u + 1);
  return unit;
}

}  // namespace fmwrapper::unicode
