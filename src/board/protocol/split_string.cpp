/*
 * Scans for each delimiter from the previous one's end; the trailing check adds the last empty
 * piece, which the loop condition would otherwise never reach.
 */
#include "board/protocol/split_string.h"

namespace pinwright {

std::vector<std::string> SplitString(std::string text, std::string delimiter) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (from < text.size()) {
    const size_t found = text.find(delimiter, from);
    if (found == std::string::npos) {
      pieces.push_back(text.substr(from));
      break;
    }
    pieces.push_back(text.substr(from, found - from));
    from = found + delimiter.size();
    if (from == text.size()) pieces.emplace_back();
  }
  return pieces;
}

}  // namespace pinwright
