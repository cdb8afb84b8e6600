// GetString: the name, the description with its line-break markers, and the
// options string, each written only within the host's buffer.
#include "shell/host_strings.h"

#include <gtest/gtest.h>

#include <string>

#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

const std::u16string kDescriptionLines[] = {
    u"Pinwright lets FileMaker calculations and scripts drive Arduino boards.",
    u"Connect a board by its USB serial port (COM3) or by its IPv4 address on TCP port 5001, then "
    u"read its inputs and sensors, write its outputs, motors and display, and run a script when a "
    u"watched input or sensor changes.",
    u"Every function answers text; after a ? the function Arduino_Get with lastError tells why.",
    u"Version 1.0"};

std::u16string Description(const std::u16string& lineBreak) {
  std::u16string text = kDescriptionLines[0];
  for (size_t i = 1; i < std::size(kDescriptionLines); ++i)
    text += lineBreak + kDescriptionLines[i];
  return text;
}

// The units the host gets, up to the NUL; `terminated` tells whether a NUL came.
std::u16string UpToNul(const std::u16string& buffer, bool* terminated = nullptr) {
  const size_t nul = buffer.find(u'\0');
  if (terminated != nullptr) *terminated = nul != std::u16string::npos;
  return buffer.substr(0, nul);
}

class GetStringMessage : public ShellTest {};

TEST_F(GetStringMessage, NameIsCutToTheBuffer) {
  EXPECT_EQ(GetString(128, 64).substr(0, 11), std::u16string(u"Pinwright\0#", 11));
  EXPECT_EQ(GetString(128, 5), std::u16string(u"Pinw\0####", 9));
  EXPECT_EQ(GetString(128, 1), std::u16string(u"\0####", 5));
  EXPECT_EQ(GetString(128, 0), u"####");
}

TEST_F(GetStringMessage, OptionsNeedTwelveUnits) {
  EXPECT_EQ(GetString(131, 12), std::u16string(u"KTLV1nnYYnn\0####", 16));
  EXPECT_EQ(GetString(131, 40).substr(0, 13), std::u16string(u"KTLV1nnYYnn\0#", 13));
  EXPECT_EQ(GetString(131, 11), std::u16string(11 + 4, u'#'));
  EXPECT_EQ(GetString(131, 0), u"####");
}

TEST_F(GetStringMessage, UnknownIdsAndMissingBuffersWriteNothing) {
  for (uint8_t id : {0, 127, 130, 132, 255}) {
    EXPECT_EQ(GetString(id, 16), std::u16string(20, u'#')) << int{id};
  }
  TestRecord().resultSlot = 0;
  TestRecord().outputSize = 100;
  Send(kHostMessageGetString, 129);  // nowhere to write: nothing happens
}

TEST_F(GetStringMessage, DescriptionBreaksLinesAsTheHostVersionExpects) {
  const struct {
    int16_t sdkVersion;
    std::u16string lineBreak;
  } cases[] = {{54, u"\n"}, {55, u"\r\n"}, {-1, u"\n"}, {300, u"\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdkVersion);
    TestRecord().sdkVersion = c.sdkVersion;  // GetString comes before Init as well
    bool terminated = false;
    EXPECT_EQ(UpToNul(GetString(129, 1024), &terminated), Description(c.lineBreak));
    EXPECT_TRUE(terminated);
  }
}

TEST_F(GetStringMessage, DescriptionIsCutToTheBuffer) {
  TestRecord().sdkVersion = 57;
  const std::u16string whole = Description(u"\r\n");
  EXPECT_EQ(GetString(129, 0), u"####");
  EXPECT_EQ(GetString(129, 1), std::u16string(u"\0####", 5));
  EXPECT_EQ(GetString(129, 10), whole.substr(0, 9) + std::u16string(u"\0####", 5));
  // A cut that falls between a marker's backslash and its n leaves the
  // backslash as it stands.
  const size_t marker = kDescriptionLines[0].size();
  ASSERT_EQ(whole.substr(marker, 2), u"\r\n");
  const std::u16string cut = UpToNul(GetString(129, marker + 2));
  EXPECT_EQ(cut, whole.substr(0, marker) + u"\\");
}

TEST(DescriptionMarkers, DoubledMarkersCollapseOnlyWhileFourOrMoreRemain) {
  const struct {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"no markers", u"no markers"},
      {u"a\\n\\nb\\nc", u"a\\n\\nb\\nc"},          // N = 3: kept
      {u"a\\n\\nb\\nc\\nd", u"a\\nb\\nc\\nd"},     // N = 4: one collapse
      {u"a\\n\\nb\\nc\\n\\nd", u"a\\nb\\nc\\nd"},  // N = 5, as stored: both
      {u"a\\n\\nb\\n\\nc", u"a\\n\\nb\\nc"},       // N = 4, two doubled: the last one
      {u"\\n\\n\\n\\n\\n\\n", u"\\n\\n\\n"},       // a run collapses from its end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CollapseDoubledMarkers(c.in), c.out);
  }
  EXPECT_EQ(MarkersToLineBreaks(u"a\\n\\nb\\nc", true), u"a\r\n\r\nb\r\nc");
  EXPECT_EQ(MarkersToLineBreaks(u"a\\n\\nb\\nc", false), u"a\n\nb\nc");
  EXPECT_EQ(MarkersToLineBreaks(u"\\\\n n\\", true), u"\\\r\n n\\");
}

TEST(DescriptionMarkers, Utf8IsDecodedAndACutSignIsDropped) {
  const struct {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"", u""},
      {"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", u"Grüß €"},
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"ab\xE2\x82", u"ab"},      // cut by the end of the buffer
      {"ab\xF0\x9F\x98", u"ab"},  // likewise
      {"a\xFF"
       "b",
       u"a\uFFFDb"},                  // never a lead byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong
      {"\xE2(\xA1", u"\uFFFD(\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD"},      // a surrogate is no character
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    const std::u16string decoded = DecodeUtf8(c.in);
    EXPECT_EQ(decoded, c.out);
    EXPECT_LE(decoded.size(), c.in.size()) << "the text must never grow";
  }
}

TEST(DescriptionMarkers, ResourceUnitsCarryUtf8Bytes) {
  // Each unit of the string table holds one byte of UTF-8.
  const std::u16string units = u"Gr\u00C3\u00BC\\n\\nx\\ny\u00E2\u0082";
  EXPECT_EQ(DescriptionForHost(units, 57), u"Grü\r\n\r\nx\r\ny");
  EXPECT_EQ(DescriptionForHost(units, 54), u"Grü\n\nx\ny");
}

}  // namespace
}  // namespace pinwright::testing
