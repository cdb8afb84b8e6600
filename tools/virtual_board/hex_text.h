// Raw bytes as text: rendered for trace and state lines, read from control
// commands and options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinwright::vboard {

// "04 01 0D 0A": upper-case pairs, one blank between them.
std::string HexBytes(const std::vector<uint8_t>& bytes);

// The text with every byte outside printable ASCII, and the backslash,
// written as \xHH, so that one value stays on one line.
std::string EscapedText(std::string_view text);

// Pairs of hexadecimal digits, no blanks ("48690A"), or nullopt.
std::optional<std::vector<uint8_t>> ParseHexPairs(std::string_view text);

}  // namespace pinwright::vboard
