// The stand-in host library as the plug-in sees it through the FM_ operations,
// and the controls tests rely on.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fmwrapper_control.h"
#include "shell/host_api.h"

namespace {

// Each test starts from a reset wrapper; TearDown deletes every text made through NewText, then
// requires that no host object is still live and that no misuse was recorded, so a test that
// misuses the wrapper on purpose calls Reset at its end.
class HostLibrary : public ::testing::Test {
 protected:
  void SetUp() override { fmwrapper::Reset(); }
  void TearDown() override {
    // The fixture's own texts are deleted before the count, so only objects a test made and forgot
    // count as leaks.
    for (void* text : texts_) FM_Text_Delete(text, &err_);
    EXPECT_EQ(fmwrapper::LiveObjects(), 0);
    EXPECT_TRUE(fmwrapper::Misuses().empty());
  }

  // Every text made here is remembered and deleted in TearDown, so tests never delete these texts
  // themselves.
  void* NewText(const char* utf8 = "") {
    void* text = FM_Text_Constructor1(&err_);
    FM_Text_Assign(text, utf8, kHostEncodingUtf8, &err_);
    texts_.push_back(text);
    return text;
  }

  // Reads the size first, then copies every unit from offset 0; it uses its own error record so
  // that reading a text never changes err_, which the tests inspect right after.
  static std::u16string Units(const void* text) {
    HostErrorRecord err{1, 0};
    std::u16string units(FM_Text_GetSize(text, &err), u'\0');
    FM_Text_GetUnicode(text, reinterpret_cast<uint16_t*>(units.data()), 0,
                       static_cast<uint32_t>(units.size()), &err);
    return units;
  }

  // The code field starts at 0, a failing call sets it to a host error, and the next successful
  // call sets it back to 0.
  HostErrorRecord err_{1, 0};
  std::vector<void*> texts_;
};

TEST_F(HostLibrary, AssignsTextsInEveryEncoding) {
  void* text = NewText();
  FM_Text_Assign(text, "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", kHostEncodingUtf8,
                 &err_);
  // The last four-byte sequence becomes a surrogate pair, two UTF-16 units.
  EXPECT_EQ(Units(text), u"Grüß € \U0001F600");
  // Here the native code page is UTF-8; malformed bytes become U+FFFD each.
  FM_Text_Assign(text, "a\xC3(\xFF\xC0\xAF", kHostEncodingNative, &err_);
  // A lead byte without its continuation yields one U+FFFD and the following "(" survives; each
  // remaining bad byte yields its own U+FFFD.
  EXPECT_EQ(Units(text), u"a\uFFFD(\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(err_.code, 0);

  FM_Text_Assign(text, "kept", kHostEncodingUtf8, &err_);
  // 7 is not an encoding the wrapper accepts: the call fails with the general error and the
  // earlier content stays.
  FM_Text_Assign(text, "x", 7, &err_);
  EXPECT_EQ(err_.code, kHostErrorGeneral);
  EXPECT_EQ(Units(text), u"kept");

  const uint16_t wide[] = {'A', 0xD83D, 0xDE00, 0};
  FM_Text_AssignUnicode(text, wide, &err_);
  // The NUL ends the input, and the surrogate pair counts as two units: 1 + 2 = 3.
  EXPECT_EQ(FM_Text_GetSize(text, &err_), 3u);
  EXPECT_EQ(fmwrapper::TextToUtf8(text), "A\xF0\x9F\x98\x80");
}

TEST_F(HostLibrary, CopiesAppendsFindsAndDeletesByUnits) {
  void* text = NewText("Arduino_Version( { versionFormat } )");
  void* paren = NewText("(");
  // The result is a unit index: "Arduino_Version" has 15 units, so "(" sits at 15; a miss, or a
  // start past the end, gives 0xFFFFFFFF.
  const uint32_t at = FM_Text_Find(text, paren, 0, &err_);
  EXPECT_EQ(at, 15u);
  EXPECT_EQ(FM_Text_Find(text, paren, at + 1, &err_), 0xFFFFFFFFu);
  EXPECT_EQ(FM_Text_Find(text, paren, 1000, &err_), 0xFFFFFFFFu);
  FM_Text_DeleteText(text, at, FM_Text_GetSize(text, &err_) - at, &err_);
  EXPECT_EQ(Units(text), u"Arduino_Version");

  void* tail = NewText("0123456789");
  // A count of 0xFFFFFFFF means "to the end": from 8 this appends "89", then from 2 with count 3
  // it appends "234".
  FM_Text_AppendText(text, tail, 8, 0xFFFFFFFF, &err_);
  FM_Text_AppendText(text, tail, 2, 3, &err_);
  EXPECT_EQ(Units(text), u"Arduino_Version89234");
  // Appending a text to itself doubles it, from 10 units to 20.
  FM_Text_AppendText(tail, tail, 0, 0xFFFFFFFF, &err_);
  EXPECT_EQ(Units(tail), u"01234567890123456789");

  std::u16string part(4, u'#');
  // Only the three requested units, "890" at offsets 8 to 10, are written; the fourth "#" is
  // untouched.
  FM_Text_GetUnicode(tail, reinterpret_cast<uint16_t*>(part.data()), 8, 3, &err_);
  EXPECT_EQ(part, u"890#");
  EXPECT_EQ(err_.code, 0);

  // Reaching past the end is refused and leaves everything as it was.
  FM_Text_GetUnicode(tail, reinterpret_cast<uint16_t*>(part.data()), 18, 3, &err_);
  // Offset 18 plus 3 units reaches 21, past the 20 units present.
  EXPECT_EQ(err_.code, kHostErrorGeneral);
  EXPECT_EQ(part, u"890#");
  FM_Text_DeleteText(tail, 21, 1, &err_);
  EXPECT_EQ(err_.code, kHostErrorGeneral);
  EXPECT_EQ(FM_Text_GetSize(tail, &err_), 20u);
}

TEST_F(HostLibrary, LowercasesWithItsOwnTable) {
  struct Case {
    std::u16string upper;
    std::u16string lower;
  };
  const Case cases[] = {
      {u"ONINPUTCHANGE 09_@[", u"oninputchange 09_@["},
      {u"ÀÉÖØÞ×ß", u"àéöøþ×ß"},      // Latin-1; × and ß have no case
      {u"ĀĲŁŇŊŸŹŽİ", u"āĳłňŋÿźži"},  // Latin Extended-A, both parities
      {u"ΆΈΌΏΑΣΩΫ", u"άέόώασωϋ"},    // Greek
      {u"ЀЏАЯѠҊӁӐӾ", u"ѐџаяѡҋӂӑӿ"},  // Cyrillic
      {u"ÿāα中😀", u"ÿāα中😀"},        // already lower or caseless
  };
  void* text = NewText();
  void* expected = NewText();
  for (const Case& c : cases) {
    std::u16string nulEnded = c.upper;
    // AssignUnicode reads up to the terminating NUL.
    FM_Text_AssignUnicode(text, reinterpret_cast<const uint16_t*>(nulEnded.c_str()), &err_);
    FM_Text_AssignUnicode(expected, reinterpret_cast<const uint16_t*>(c.lower.c_str()), &err_);
    FM_Text_Lowercase(text, &err_);
    EXPECT_TRUE(FM_Text_operatorEQ(text, expected, &err_)) << fmwrapper::TextToUtf8(text);
  }
  // text still holds the last case's result, so this checks that operatorEQ can also answer false.
  FM_Text_Assign(expected, "oninputchang", kHostEncodingUtf8, &err_);
  EXPECT_FALSE(FM_Text_operatorEQ(text, expected, &err_));
}

TEST_F(HostLibrary, DataValuesHoldACopyOfTheirText) {
  void* data = FM_Data_Constructor1(&err_);
  // The data value owns this text; the same pointer comes back after SetAsText, which copies into
  // it.
  const void* own = FM_Data_GetAsText(data, &err_);
  EXPECT_EQ(FM_Text_GetSize(own, &err_), 0u);

  void* text = NewText("01000016");
  EXPECT_EQ(FM_Data_SetAsText(data, text, FM_Data_GetLocale(data, &err_), kHostDataText, &err_), 0);
  FM_Text_Assign(text, "changed later", kHostEncodingUtf8, &err_);
  EXPECT_EQ(FM_Data_GetAsText(data, &err_), own);
  EXPECT_EQ(fmwrapper::TextToUtf8(own), "01000016");
  FM_Data_Delete(data, &err_);
  EXPECT_EQ(err_.code, 0);

  // A text that belonged to a deleted value is gone with it.
  EXPECT_EQ(FM_Text_GetSize(own, &err_), 0u);
  EXPECT_EQ(err_.code, kHostErrorGeneral);
  EXPECT_EQ(fmwrapper::Misuses().size(), 1u);
  fmwrapper::Reset();
}

TEST_F(HostLibrary, ParametersAreReadByIndex) {
  // The length 3 keeps the embedded NUL as part of the second value.
  const fmwrapper::Params params(std::vector<std::u16string>{u"COM3", std::u16string(u"a\0b", 3)});
  EXPECT_EQ(FM_DataVect_Size(params.get(), &err_), 2u);
  EXPECT_EQ(Units(FM_DataVect_AtAsText(params.get(), 1, &err_)), std::u16string(u"a\0b", 3));
  EXPECT_EQ(FM_DataVect_AtAsText(params.get(), 2, &err_), nullptr);
  EXPECT_EQ(err_.code, kHostErrorGeneral);
  // A Params counts as one live object, however many values it holds.
  EXPECT_EQ(fmwrapper::LiveObjects(), 1);
}

// Only the exact spelling "Get ( FileName)" is understood; any other spelling, case or an empty
// text returns non-zero, leaves the result unchanged and leaves err_ at 0.
TEST_F(HostLibrary, EvaluatesOnlyTheFileName) {
  const fmwrapper::Env env(42);
  fmwrapper::Result result;
  EXPECT_EQ(FM_ExprEnv_SessionID(env.get(), &err_), 42u);

  fmwrapper::SetFileName("Käse.fmp12");
  EXPECT_EQ(FM_ExprEnv_Evaluate(env.get(), NewText("Get ( FileName)"), result.get(), &err_), 0);
  EXPECT_EQ(result.Text(), "Käse.fmp12");
  EXPECT_EQ(result.DataType(), kHostDataText);

  for (const char* other : {"Get(FileName)", "Get ( FileName )", "get ( filename)", ""}) {
    EXPECT_NE(FM_ExprEnv_Evaluate(env.get(), NewText(other), result.get(), &err_), 0) << other;
    EXPECT_EQ(result.Text(), "Käse.fmp12");
  }
  EXPECT_EQ(err_.code, 0);
}

// Matches the handler signature the registrations take, so that its address can be compared with
// the one the registry keeps.
int16_t NoHandler(int16_t, const void*, const void*, void*) { return 0; }

TEST_F(HostLibrary, RecordsEveryRegistrationInOrder) {
  void* id = FM_QuadChar_Constructor2('K', 'T', 'L', 'V', &err_);
  // The registration of step 207 answers 3, so that step never becomes registered and its later
  // unregistration answers 1.
  fmwrapper::RefuseRegistration(207, 3);
  EXPECT_EQ(FM_ExprEnv_RegisterExternalFunction(id, 7, NewText("Arduino_Connect"),
                                                NewText("Arduino_Connect( connectionID )"), 1, 1,
                                                kHostFunctionFlags, NoHandler, &err_),
            0);
  EXPECT_EQ(FM_ExprEnv_RegisterScriptStep(id, 207, NewText("Arduino Connect"), NewText("<def/>"),
                                          NewText(""), kHostScriptStepFlags, NoHandler, &err_),
            3);
  EXPECT_EQ(FM_ExprEnv_UnRegisterScriptStep(id, 207, &err_), 1);
  EXPECT_EQ(FM_ExprEnv_RegisterScriptStep(id, 208, NewText("Arduino Disconnect"), NewText("<def/>"),
                                          NewText("d"), kHostScriptStepFlags, NoHandler, &err_),
            0);
  EXPECT_EQ(FM_ExprEnv_UnRegisterExternalFunction(id, 7, &err_), 0);
  FM_QuadChar_Delete(id, &err_);

  using E = fmwrapper::RegistryEvent;
  // Every call is logged, refused ones included, whereas Registered lists only what is currently
  // in place: here just step 208.
  const std::vector<fmwrapper::RegistryEvent> events = fmwrapper::RegistryEvents();
  ASSERT_EQ(events.size(), 5u);
  const std::vector<std::tuple<E::Kind, int16_t, int32_t>> expected = {
      {E::kRegisterFunction, 7, 0},
      {E::kRegisterStep, 207, 3},
      {E::kUnregisterStep, 207, 1},
      {E::kRegisterStep, 208, 0},
      {E::kUnregisterFunction, 7, 0}};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(std::make_tuple(events[i].kind, events[i].id, events[i].answer), expected[i]) << i;
    EXPECT_EQ(events[i].pluginId, "KTLV");
  }
  EXPECT_EQ(events[0].prototype, "Arduino_Connect( connectionID )");
  EXPECT_EQ(events[0].flags, kHostFunctionFlags);
  EXPECT_EQ(events[3].description, "d");

  const std::vector<fmwrapper::RegisteredEntry> now = fmwrapper::Registered();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_TRUE(now[0].isStep);
  EXPECT_EQ(now[0].name, "Arduino Disconnect");
  EXPECT_EQ(now[0].handler, &NoHandler);
}

TEST_F(HostLibrary, InjectedFailureHitsExactlyTheNthCall) {
  void* text = NewText("kept");
  void* other = NewText("x");
  const uint64_t before = fmwrapper::CallCount();
  // Failures are counted from the next call, starting at 1: GetSize is call 1, and AppendText,
  // call 2, fails without changing the text.
  fmwrapper::FailCall(2, kHostErrorNoMemory);

  EXPECT_EQ(FM_Text_GetSize(text, &err_), 4u);
  EXPECT_EQ(err_.code, 0);
  FM_Text_AppendText(text, other, 0, 0xFFFFFFFF, &err_);
  EXPECT_EQ(err_.code, kHostErrorNoMemory);
  EXPECT_EQ(FM_Text_GetSize(text, &err_), 4u);
  EXPECT_EQ(err_.code, 0);
  // The failed call is counted too: three calls in all.
  EXPECT_EQ(fmwrapper::CallCount(), before + 3);

  // A delete cannot fail: the failure moves on to the next call.
  void* data = FM_Data_Constructor1(&err_);
  // A delete never fails, so the failure passes to the constructor, which returns nullptr.
  fmwrapper::FailCall(1, kHostErrorGeneral);
  FM_Data_Delete(data, &err_);
  EXPECT_EQ(err_.code, 0);
  EXPECT_EQ(FM_Text_Constructor1(&err_), nullptr);
  EXPECT_EQ(err_.code, kHostErrorGeneral);
}

TEST_F(HostLibrary, CountsLiveObjectsSinceReset) {
  // Made before the Reset, so the count below ignores it.
  const fmwrapper::Result early;
  fmwrapper::Reset();
  EXPECT_EQ(fmwrapper::LiveObjects(), 0);
  void* quad = FM_QuadChar_Constructor2('K', 'T', 'L', 'V', &err_);
  void* data = FM_Data_Constructor1(&err_);
  {
    const fmwrapper::Env env(1);
    const fmwrapper::Params params(std::vector<std::string>{"a", "b", "c"});
    // The quad, the data, the Env and the Params: four objects.
    EXPECT_EQ(fmwrapper::LiveObjects(), 4);
  }
  FM_Data_Delete(data, &err_);
  FM_QuadChar_Delete(quad, &err_);
  EXPECT_EQ(fmwrapper::LiveObjects(), 0);
}

TEST_F(HostLibrary, ReportsObjectsThatAreNotLiveOrOfTheWrongKind) {
  void* data = FM_Data_Constructor1(&err_);
  FM_Text_Lowercase(data, &err_);
  EXPECT_EQ(err_.code, kHostErrorGeneral);
  // A data value's own text is not the caller's to delete; the refusal is recorded as a misuse.
  FM_Text_Delete(const_cast<void*>(FM_Data_GetAsText(data, &err_)), &err_);
  EXPECT_EQ(err_.code, kHostErrorGeneral);
  FM_Data_Delete(data, &err_);
  FM_Data_Delete(data, &err_);
  EXPECT_EQ(err_.code, kHostErrorGeneral);
  EXPECT_EQ(
      fmwrapper::Misuses(),
      (std::vector<std::string>{"FM_Text_Lowercase: a data where a text was expected",
                                "FM_Text_Delete: deleting a text that belongs to another object",
                                "FM_Data_Delete: not a live data"}));
  fmwrapper::Reset();
}

TEST_F(HostLibrary, RecordsScriptStartsAndAnswersAsTold) {
  // The callback answers whatever value was set here and records the file, the script, the
  // parameter's text and the third argument.
  fmwrapper::SetStartScriptAnswer(101);
  void* file = NewText("Demo.fmp12");
  void* script = NewText("On Input");
  void* text = NewText("COM3\r2\r1");
  void* parameter = FM_Data_Constructor1(&err_);
  FM_Data_SetAsText(parameter, text, FM_Data_GetLocale(parameter, &err_), kHostDataText, &err_);
  EXPECT_EQ(fmwrapper::StartScriptCallback()(file, script, 0, parameter), 101);
  FM_Data_Delete(parameter, &err_);

  EXPECT_EQ(fmwrapper::ScriptStarts(),
            (std::vector<fmwrapper::ScriptStart>{{"Demo.fmp12", "On Input", "COM3\r2\r1", 0}}));
}

TEST_F(HostLibrary, KeepsItsBooksUnderConcurrentCalls) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      HostErrorRecord err{1, 0};
      for (int i = 0; i < kRounds; ++i) {
        void* text = FM_Text_Constructor1(&err);
        FM_Text_Assign(text, "ABC", kHostEncodingNative, &err);
        FM_Text_Lowercase(text, &err);
        FM_Text_Delete(text, &err);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Four calls per round on each thread: 4 × 500 × 4 = 8000, so no count is lost when threads call
  // at once.
  EXPECT_EQ(fmwrapper::CallCount(), uint64_t{kThreads} * kRounds * 4);
}

}  // namespace
