#include "board/ipv4_address.h"

namespace pinwright {

bool IsDottedIpv4(const std::string& text) {
  int groups = 0;
  size_t i = 0;
  while (true) {
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      ++digits;
      ++i;
    }
    if (digits == 0 || digits > 3) return false;
    ++groups;
    if (groups == 4) return i == text.size();
    if (i >= text.size() || text[i] != '.') return false;
    ++i;
  }
}

}  // namespace pinwright
