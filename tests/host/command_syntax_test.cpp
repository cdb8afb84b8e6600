// fmhost's reading of calculation-style calls and its one-line rendering of
// texts.
#include "command_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visible_text.h"

namespace {

using fmhost::ParseFunctionCall;
using fmhost::ParseValueList;
using fmhost::SyntaxError;

TEST(CommandSyntax, ReadsFunctionCallsAsFileMakerWritesThem) {
  struct Case {
    const char* text;
    const char* name;
    std::vector<std::u16string> parameters;
  };
  const Case cases[] = {
      {"Arduino_Version", "Arduino_Version", {}},
      {"  Arduino_Version()  ", "Arduino_Version", {}},
      {"Arduino_Version ( \t)", "Arduino_Version", {}},
      {"Arduino_Version( \"long\" )", "Arduino_Version", {u"long"}},
      {"Arduino_Read(\"COM3\";\"eeprom\"; 0 ;10)",
       "Arduino_Read",
       {u"COM3", u"eeprom", u"0", u"10"}},
      {"F( -1.5 ; +2 ; .5 ; 1e3 ; 2.E-4 )", "F", {u"-1.5", u"+2", u".5", u"1e3", u"2.E-4"}},
      {"F( \"\" ; \"a;b)\" )", "F", {u"", u"a;b)"}},
      {"F( \"q\\\"x\\\\y\\r\\n\\t\" )", "F", {u"q\"x\\y\r\n\t"}},
      {"F( \"Grüß\\u0000\\uD83D€\" )", "F", {std::u16string(u"Grüß\0\xD83D€", 7)}},
  };
  for (const Case& c : cases) {
    const fmhost::FunctionCall call = ParseFunctionCall(c.text);
    EXPECT_EQ(call.name, c.name) << c.text;
    EXPECT_EQ(call.parameters, c.parameters) << c.text;
  }
}

TEST(CommandSyntax, RefusesWhatFileMakerWouldNotRead) {
  const char* const cases[] = {
      "",                  // no name
      "1abc",              // names start with a letter
      "F(",                // unclosed
      "F( \"a\" ",         // unclosed
      "F( \"a )",          // unclosed text
      "F( \"a\" \"b\" )",  // missing separator; "" is not an escape here
      "F( \"a\" ; )",      // empty parameter
      "F( ; \"a\" )",      // empty parameter
      "F( word )",         // bare words are not values
      "F( 12abc )",        // not a number
      "F( - )",            // not a number
      "F( 1e )",           // exponent without digits
      "F( \"\\q\" )",      // unknown escape
      "F( \"\\u12\" )",    // short \u
      "F() x",             // trailing text
      "F x",               // trailing text
  };
  for (const char* text : cases) {
    EXPECT_THROW(ParseFunctionCall(text), SyntaxError) << text;
  }
}

TEST(CommandSyntax, ReadsValueLists) {
  EXPECT_TRUE(ParseValueList("   ").empty());
  EXPECT_EQ(ParseValueList("\"Arduino Connect\" ; \"COM3\";7"),
            (std::vector<std::u16string>{u"Arduino Connect", u"COM3", u"7"}));
  EXPECT_THROW(ParseValueList("\"a\" ;"), SyntaxError);
  EXPECT_THROW(ParseValueList("\"a\" \"b\""), SyntaxError);
}

TEST(VisibleText, ShowsEveryTextOnOneLine) {
  EXPECT_EQ(fmhost::Visible(u"Pinwright 1.0"), "Pinwright 1.0");
  EXPECT_EQ(fmhost::Visible(u"COM3\r2\r\n1\t\\"), "COM3\\r2\\r\\n1\\t\\\\");
  EXPECT_EQ(fmhost::Visible(std::u16string(u"a\0b\x1F\x7F", 5)), "a\\u0000b\\u001F\\u007F");
  EXPECT_EQ(fmhost::Visible(u"Grüß 😀"), "Grüß 😀");
  EXPECT_EQ(fmhost::Visible(std::u16string(u"x\xDC00\xD83D", 3)), "x\\uDC00\\uD83D");
  EXPECT_EQ(fmhost::Visible(std::string("\"quoted\"")), "\"quoted\"");
}

}  // namespace
