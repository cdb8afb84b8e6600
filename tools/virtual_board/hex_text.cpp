#include "hex_text.h"

namespace pinwright::vboard {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, uint8_t byte) {
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (const uint8_t byte : bytes) {
    if (!out.empty()) out += ' ';
    AppendHex(out, byte);
  }
  return out;
}

std::string EscapedText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      AppendHex(out, byte);
    }
  }
  return out;
}

}  // namespace pinwright::vboard
