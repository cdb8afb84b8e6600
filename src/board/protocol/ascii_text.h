// The ASCII letters and digits of the words a user types for keywords, pin
// names, event names and hexadecimal bytes: only A to Z change case, every
// other byte (of any code page) stays.
#pragma once

#include <string>

namespace pinwright {

inline std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The value of one hexadecimal digit in either case, or -1.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace pinwright
