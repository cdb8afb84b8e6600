// Host texts and values to and from the plug-in's strings.
#include "shell/host_values.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

// ShellTest's SetUp resets the fmwrapper counters and the call record, and its TearDown fails the
// test if fmwrapper reports any live object or misuse afterwards. Every Params, Env and Result
// below must therefore be gone by the end of its test.
class HostValues : public ShellTest {};

TEST_F(HostValues, TextToStringConvertsUpToTheFirstNul) {
  // The NUL case holds five units, so the conversion stops at index 2 and gives "ab". The
  // characters past the Basic Multilingual Plane come in as surrogate pairs and leave as four
  // UTF-8 bytes. A lone surrogate becomes the three bytes of U+FFFD.
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"", ""},
      {u"COM3", "COM3"},
      {std::u16string(u"ab\0cd", 5), "ab"},
      {u"Gr\u00FC\u00DF \u20AC \U0001F600", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {u"a\xD800"
       u"b",
       "a\xEF\xBF\xBD"
       "b"},  // a lone surrogate
  };
  std::vector<std::u16string> texts;
  for (const auto& c : cases) texts.push_back(c.first);
  // All texts go into one Params, so parameter i is case i and the loop index can be passed to
  // ParameterText directly.
  const fmwrapper::Params params(texts);
  for (uint32_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(TextToString(ParameterText(params.get(), i)), cases[i].second) << i;
  }
  // A null text answers an empty string rather than failing.
  EXPECT_EQ(TextToString(nullptr), "");
}

TEST_F(HostValues, TextToStringAnswersEmptyWhenTheHostFails) {
  const fmwrapper::Params params(std::vector<std::string>{"COM3"});
  const void* text = ParameterText(params.get(), 0);
  // Failing either the first or the second host call of the conversion, with either error code,
  // gives an empty string. The check after the loop shows that a failure set by FailCall does not
  // outlast the conversion it hit.
  for (uint64_t call : {1, 2}) {
    for (int32_t code : {kHostErrorNoMemory, kHostErrorGeneral}) {
      fmwrapper::FailCall(call, code);
      EXPECT_EQ(TextToString(text), "") << call << " " << code;
    }
  }
  EXPECT_EQ(TextToString(text), "COM3");
}

// For a caller to whom an empty text means something, a failed read must not
// look like one.
TEST_F(HostValues, TheRaisingConversionsPassTheHostFailureOn) {
  // The empty second parameter is there so a correctly read empty text can be told from a failed
  // read.
  const fmwrapper::Params params(std::vector<std::string>{"COM3", "", "MyS3cret"});
  const void* text = ParameterText(params.get(), 0);
  for (uint64_t call : {1, 2}) {
    fmwrapper::FailCall(call, kHostErrorNoMemory);
    // A no-memory code from the host surfaces as std::bad_alloc, while a general code only has to
    // be some std::exception.
    EXPECT_THROW(TextToStringOrRaise(text), std::bad_alloc) << call;
    fmwrapper::FailCall(call, kHostErrorGeneral);
    EXPECT_THROW(TextToStringOrRaise(text), std::exception) << call;
  }
  EXPECT_EQ(TextToStringOrRaise(text), "COM3");
  // The difference in CallCount is the number of host calls one full conversion makes. The loop
  // then fails each of them in turn, so a failure anywhere in the sequence must raise, not only
  // the first.
  const uint64_t before = fmwrapper::CallCount();
  EXPECT_EQ(ParametersToStringsOrRaise(params.get()),
            (std::vector<std::string>{"COM3", "", "MyS3cret"}));
  const uint64_t calls = fmwrapper::CallCount() - before;
  // Each call in turn: the size, and each parameter's text, size and units.
  for (uint64_t n = 1; n <= calls; ++n) {
    fmwrapper::FailCall(n, kHostErrorGeneral);
    EXPECT_THROW(ParametersToStringsOrRaise(params.get()), std::exception) << n;
  }
}

TEST_F(HostValues, ParametersToStringsKeepsTheirOrder) {
  const fmwrapper::Params none(std::vector<std::string>{});
  EXPECT_EQ(ParameterCount(none.get()), 0u);
  EXPECT_TRUE(ParametersToStrings(none.get()).empty());
  const std::vector<std::string> values = {"COM3", "", "temperature", "A0"};
  const fmwrapper::Params params(values);
  EXPECT_EQ(ParameterCount(params.get()), 4u);
  // The order is kept exactly, including the empty second value, and nothing is dropped.
  EXPECT_EQ(ParametersToStrings(params.get()), values);
}

// The whole text is compared without regard to case. A prefix such as "oninput" and a leading
// space both miss with -1, and a count of 0 searches no row. With "LONG" and "long" both present,
// "long" answers row 1, the first match. Empty text matches nothing.
TEST_F(HostValues, FindKeywordIgnoresCaseAndAnswersTheFirstRow) {
  const char* const events[] = {"oninputchange", "onsensorchange"};
  const char* const mixed[] = {"Short", "LONG", "long"};
  const struct {
    std::string text;
    const char* const* table;
    uint32_t count;
    int32_t row;
  } cases[] = {
      {"onInputChange", events, 2, 0},  {"ONSENSORCHANGE", events, 2, 1},
      {"oninput", events, 2, -1},       {" oninputchange", events, 2, -1},
      {"onInputChange", events, 0, -1}, {"long", mixed, 3, 1},
      {"sHORT", mixed, 3, 0},           {"", mixed, 3, -1},
  };
  for (const auto& c : cases) {
    const fmwrapper::Params params(std::vector<std::string>{c.text});
    EXPECT_EQ(FindKeyword(ParameterText(params.get(), 0), c.table, c.count), c.row) << c.text;
  }
}

TEST_F(HostValues, StartHostScriptPassesTheHostsAnswerOn) {
  fmwrapper::SetStartScriptAnswer(0x12345);
  // The host answers 0x12345, but StartHostScript passes on 0x2345, only the low 16 bits. The
  // start is recorded with the file, the script, the CR-separated parameter and the last argument
  // unchanged.
  EXPECT_EQ(StartHostScript("Demo.fmp12", "On Change", "COM3\rA0\r512", 0), 0x2345);
  EXPECT_EQ(fmwrapper::ScriptStarts(),
            (std::vector<fmwrapper::ScriptStart>{{"Demo.fmp12", "On Change", "COM3\rA0\r512", 0}}));
}

TEST_F(HostValues, StartHostScriptWithoutACallbackAnswersAnError) {
  // With no start-script callback in the call record, the answer is non-zero, and the check on
  // CallCount shows no host call is made at all.
  TestRecord().startScript = nullptr;
  EXPECT_NE(StartHostScript("Demo.fmp12", "On Change", "", 0), 0);
  EXPECT_TRUE(fmwrapper::ScriptStarts().empty());
  EXPECT_EQ(fmwrapper::CallCount(), 0u);
}

TEST_F(HostValues, EvaluateGetAsksForExactlyGetName) {
  // The é is given as its two UTF-8 bytes and must come back byte for byte.
  fmwrapper::SetFileName("D\xC3\xA9mo.fmp12");
  const fmwrapper::Env env(1);
  fmwrapper::Result value;
  // EvaluateGet answers 0 on success and leaves the value in the result.
  EXPECT_EQ(EvaluateGet(env.get(), "FileName", value.get()), 0);
  EXPECT_EQ(value.Text(), "D\xC3\xA9mo.fmp12");
  // The stand-in host knows only "Get ( FileName)"; anything else is refused.
  fmwrapper::Result other;
  // A trailing space changes the expression, and the host refuses it, so the name is used exactly
  // as given, not trimmed.
  EXPECT_NE(EvaluateGet(env.get(), "FileName ", other.get()), 0);
  // GetHostValue answers the text itself, and an empty string where the host refuses the name.
  EXPECT_EQ(GetHostValue(env.get(), "FileName"), "D\xC3\xA9mo.fmp12");
  EXPECT_EQ(GetHostValue(env.get(), "AccountName"), "");
}

}  // namespace
}  // namespace pinwright::testing
