// Letter case of the words a user types for keywords, pin names and event
// names: only A to Z change, every other byte (of any code page) stays.
#pragma once

#include <string>

namespace pinwright {

inline std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace pinwright
