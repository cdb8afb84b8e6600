/*
 * Converts bytes to and from hexadecimal text, using a shared table of upper-case digits. HexBytes
 * and EscapedText render bytes as text, and ParseHexPairs reads them back.
 */
#include "hex_text.h"

#include <charconv>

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
    // The backslash is escaped as well, so a literal "\x" in the text cannot be mistaken for an
    // escape. For example, byte 0A becomes \x0A.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      AppendHex(out, byte);
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> ParseHexPairs(std::string_view text) {
  // Empty or odd-length text is refused. Each pair must be consumed in full, so "FE13" gives FE
  // 13, while "FG" gives nullopt.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t byte = 0;
    const char* end = text.data() + i + 2;
    const auto [stop, error] = std::from_chars(text.data() + i, end, byte, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    bytes.push_back(byte);
  }
  return bytes;
}

}  // namespace pinwright::vboard
