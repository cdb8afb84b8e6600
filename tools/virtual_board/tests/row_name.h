// Names for the rows of a parameterised table, from each row's `what`.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace pinwright::vboard::testing {

// "a reply in two pieces" -> "AReplyInTwoPieces": a name gtest accepts.
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  bool capital = true;
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    }
    capital = *c == ' ';
  }
  return name;
}

}  // namespace pinwright::vboard::testing
