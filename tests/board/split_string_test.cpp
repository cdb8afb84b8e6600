/*
 * Checks that SplitString cuts text at each delimiter, keeping empty pieces at the start, at the
 * end and between adjacent delimiters, while empty text gives no pieces at all.
 */
#include "board/protocol/split_string.h"

#include <gtest/gtest.h>

namespace pinwright {
namespace {

using Pieces = std::vector<std::string>;

// Non-empty text with n delimiters gives n+1 pieces, so ";" alone gives two empty ones.
TEST(SplitString, Pieces) {
  const struct {
    const char* text;
    const char* delimiter;
    Pieces pieces;
  } cases[] = {{"", ";", {}},
               {"a", ";", {"a"}},
               {"a;b", ";", {"a", "b"}},
               {"a;;b", ";", {"a", "", "b"}},
               {";a", ";", {"", "a"}},
               {"a;", ";", {"a", ""}},
               {";", ";", {"", ""}},
               {"192.168.1.20", ".", {"192", "168", "1", "20"}},
               {"rs=12", "=", {"rs", "12"}}};
  for (const auto& c : cases) EXPECT_EQ(SplitString(c.text, c.delimiter), c.pieces) << c.text;
}

}  // namespace
}  // namespace pinwright
