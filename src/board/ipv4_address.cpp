/*
 * Tells dotted IPv4 ids from other connection ids and strips leading zeros from their groups.
 */
#include "board/ipv4_address.h"

namespace pinwright {

bool IsDottedIpv4(const std::string& text) {
  int groups = 0;
  size_t i = 0;
  while (true) {
    size_t digits = 0;
    // The loop may count a fourth digit, so "1234.1.1.1" fails the check below instead of being
    // read on.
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

std::string DecimalIpv4(const std::string& id) {
  if (!IsDottedIpv4(id)) return id;
  std::string decimal;
  bool groupStart = true;
  for (size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    const bool lastOfGroup = i + 1 == id.size() || id[i + 1] == '.';
    if (c == '.') {
      groupStart = true;
    } else if (groupStart && c == '0' && !lastOfGroup) {
      continue;  // a leading zero; a group of zeros keeps its last
    } else {
      groupStart = false;
    }
    decimal += c;
  }
  return decimal;
}

}  // namespace pinwright
