// The reply lengths the split-reply table does not show: what an EEPROM
// header that is missing or counts past the buffer asks for, and the replies
// whose length no layout fixes. 0 is "whole at its first CR LF".
#include <gtest/gtest.h>

#include <memory>

#include "board/protocol/frame.h"
#include "fakes.h"

namespace pinwright {
namespace {

using test::Bytes;

struct Row {
  const char* name;
  Bytes command;
  Bytes gathered;
  uint32_t length;
};

const Row kRows[] = {
    {"eeprom header not yet in: the least an eeprom reply has",
     {0x02, 0x03, 0x00, 0x00, 0x02, 0xBC, 0x0D, 0x0A},
     {0x02, 0x03, 0x00, 0x00, 0x02},
     8},
    {"eeprom count of 700",
     {0x02, 0x03, 0x00, 0x00, 0x02, 0xBC, 0x0D, 0x0A},
     {0x02, 0x03, 0x00, 0x00, 0x02, 0xBC},
     708},
    {"eeprom count past 700",
     {0x02, 0x03, 0x00, 0x00, 0x02, 0xBD, 0x0D, 0x0A},
     {0x02, 0x03, 0x00, 0x00, 0x02, 0xBD},
     709},
    {"eeprom count of 65535: more than the buffer holds",
     {0x02, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0x0D, 0x0A},
     {0x02, 0x03, 0x00, 0x00, 0xFF, 0xFF},
     65543},
    {"wifi text before its 00", {0x04, 0x13, 0x0D, 0x0A, 0x00}, {0x04, 0x13, 'a', 0x0D, 0x0A}, 0},
    {"wifi text ended by its 00",
     {0x04, 0x13, 0x0D, 0x0A, 0x00},
     {0x04, 0x13, 'a', 0x0D, 0x0A, 0x00},
     8},
    {"wifi text: a 00 in the echo is no end", {0x04, 0x13, 0x0D, 0x0A, 0x00}, {0x04, 0x13}, 0},
    {"i2c read", {0x02, 0x04, 0x48, 0x02, 0x0D, 0x0A}, {0x02, 0x04}, 0},
    {"query without a decoder", {0x04, 0xFF, 0x0D, 0x0A, 0x00}, {0x04, 0xFF}, 0},
};

TEST(ExpectedReplyLength, FromTheHeaderOrTheTextsEnd) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    auto buffer = std::make_unique<ReplyBuffer>();
    std::copy(row.gathered.begin(), row.gathered.end(), buffer->begin());
    const Reply gathered{*buffer, static_cast<uint32_t>(row.gathered.size())};
    EXPECT_EQ(ExpectedReplyLength(row.command.data(), static_cast<uint32_t>(row.command.size()),
                                  gathered),
              row.length);
  }
}

}  // namespace
}  // namespace pinwright
