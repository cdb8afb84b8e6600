// FM_Text_* and FM_QuadChar_*: the host's texts and four-character ids.
#include <algorithm>
#include <memory>

#include "host_call.h"
#include "shell/host_api.h"
#include "unicode.h"

using fmwrapper::detail::CallKind;
using fmwrapper::detail::GeneralFailure;
using fmwrapper::detail::HostCall;
using fmwrapper::detail::HostState;
using fmwrapper::detail::Misuse;
using fmwrapper::detail::QuadChar;
using fmwrapper::detail::Text;

namespace {

// What FM_Text_Find answers when the needle is absent or the start lies past the end.
constexpr uint32_t kNotFound = 0xFFFFFFFF;

// A position equal to the size is allowed and means the end of the text. Only a position past that
// throws, and as a general failure rather than a misuse.
void CheckPosition(uint32_t position, size_t size) {
  if (position > size) throw GeneralFailure("position beyond the end of the text");
}

}  // namespace

extern "C" {

void* FM_QuadChar_Constructor2(char c0, char c1, char c2, char c3, HostErrorRecord* err) {
  return HostCall<void*>("FM_QuadChar_Constructor2", err, CallKind::kCanFail,
                         [&](HostState& state) -> void* {
                           auto quad = std::make_unique<QuadChar>();
                           // The four chars are stored as given, NULs included, so chars always
                           // holds exactly four.
                           quad->chars = {c0, c1, c2, c3};
                           return state.objects.Adopt(std::move(quad));
                         });
}

void FM_QuadChar_Delete(void* quad, HostErrorRecord* err) {
  HostCall<void>("FM_QuadChar_Delete", err, CallKind::kAlwaysWorks,
                 [&](HostState& state) { state.objects.Release(quad, QuadChar::kKind); });
}

void* FM_Text_Constructor1(HostErrorRecord* err) {
  return HostCall<void*>(
      "FM_Text_Constructor1", err, CallKind::kCanFail,
      [&](HostState& state) -> void* { return state.objects.Adopt(std::make_unique<Text>()); });
}

void FM_Text_Delete(void* text, HostErrorRecord* err) {
  HostCall<void>("FM_Text_Delete", err, CallKind::kAlwaysWorks,
                 [&](HostState& state) { state.objects.Release(text, Text::kKind); });
}

void FM_Text_Assign(void* text, const char* nulEnded, int32_t encoding, HostErrorRecord* err) {
  HostCall<void>("FM_Text_Assign", err, CallKind::kCanFail, [&](HostState& state) {
    // The text is looked up before the characters are checked, so when both are wrong, the bad
    // text pointer is what gets reported.
    Text* const target = state.objects.Find<Text>(text);
    if (nulEnded == nullptr) throw Misuse("no characters to assign");
    switch (encoding) {
      case kHostEncodingNative:
        target->units = fmwrapper::unicode::NativeToUtf16(nulEnded);
        break;
      case kHostEncodingUtf8:
        target->units = fmwrapper::unicode::Utf8ToUtf16(nulEnded);
        break;
      // Any other encoding leaves the text unchanged.
      default:
        throw GeneralFailure("unknown text encoding");
    }
  });
}

void FM_Text_AssignUnicode(void* text, const uint16_t* nulEndedUtf16, HostErrorRecord* err) {
  HostCall<void>("FM_Text_AssignUnicode", err, CallKind::kCanFail, [&](HostState& state) {
    Text* const target = state.objects.Find<Text>(text);
    if (nulEndedUtf16 == nullptr) throw Misuse("no characters to assign");
    // The length is found by scanning to the first zero unit, so a text with embedded NULs cannot
    // be passed in here.
    size_t length = 0;
    while (nulEndedUtf16[length] != 0) ++length;
    target->units.assign(nulEndedUtf16, nulEndedUtf16 + length);
  });
}

void FM_Text_AppendText(void* text, const void* other, uint32_t position, uint32_t size,
                        HostErrorRecord* err) {
  HostCall<void>("FM_Text_AppendText", err, CallKind::kCanFail, [&](HostState& state) {
    Text* const target = state.objects.Find<Text>(text);
    // A copy first: the plug-in may append a text to itself.
    const std::u16string source = state.objects.Find<Text>(other)->units;
    // Only the start is checked, and append clamps size to what remains: for source "abc",
    // position 1 and size 10, it appends "bc".
    CheckPosition(position, source.size());
    target->units.append(source, position, size);
  });
}

uint32_t FM_Text_GetSize(const void* text, HostErrorRecord* err) {
  return HostCall<uint32_t>("FM_Text_GetSize", err, CallKind::kCanFail, [&](HostState& state) {
    return static_cast<uint32_t>(state.objects.Find<Text>(text)->units.size());
  });
}

void FM_Text_GetUnicode(const void* text, uint16_t* buffer, uint32_t position, uint32_t size,
                        HostErrorRecord* err) {
  HostCall<void>("FM_Text_GetUnicode", err, CallKind::kCanFail, [&](HostState& state) {
    const std::u16string& units = state.objects.Find<Text>(text)->units;
    CheckPosition(position, units.size());
    // Checked after CheckPosition so that units.size() - position cannot wrap: for a text of 5
    // units, position 3 allows at most 2. No terminating zero is written.
    if (size > units.size() - position) throw GeneralFailure("more units asked than the text has");
    // A null buffer is accepted when nothing is copied.
    if (size > 0 && buffer == nullptr) throw Misuse("no buffer");
    std::copy_n(units.begin() + position, size, buffer);
  });
}

uint32_t FM_Text_Find(const void* text, const void* other, uint32_t position,
                      HostErrorRecord* err) {
  return HostCall<uint32_t>("FM_Text_Find", err, CallKind::kCanFail, [&](HostState& state) {
    const std::u16string& haystack = state.objects.Find<Text>(text)->units;
    const std::u16string& needle = state.objects.Find<Text>(other)->units;
    // A start past the end answers kNotFound instead of failing, unlike the other text operations
    // here.
    if (position > haystack.size()) return kNotFound;
    // An empty needle is found at the start position itself, so position 2 answers 2.
    const size_t found = haystack.find(needle, position);
    return found == std::u16string::npos ? kNotFound : static_cast<uint32_t>(found);
  });
}

void FM_Text_DeleteText(void* text, uint32_t position, uint32_t size, HostErrorRecord* err) {
  HostCall<void>("FM_Text_DeleteText", err, CallKind::kCanFail, [&](HostState& state) {
    std::u16string& units = state.objects.Find<Text>(text)->units;
    CheckPosition(position, units.size());
    // erase clamps size: deleting 10 units at position 3 from "hello" leaves "hel".
    units.erase(position, size);
  });
}

void FM_Text_Lowercase(void* text, HostErrorRecord* err) {
  HostCall<void>("FM_Text_Lowercase", err, CallKind::kCanFail, [&](HostState& state) {
    std::u16string& units = state.objects.Find<Text>(text)->units;
    // Each UTF-16 unit is mapped on its own, so the length never changes.
    std::transform(units.begin(), units.end(), units.begin(), fmwrapper::unicode::ToLowerUnit);
  });
}

bool FM_Text_operatorEQ(const void* a, const void* b, HostErrorRecord* err) {
  return HostCall<bool>("FM_Text_operatorEQ", err, CallKind::kCanFail, [&](HostState& state) {
    // Compares units exactly, case included. A bad pointer on either side yields false with the
    // error set.
    return state.objects.Find<Text>(a)->units == state.objects.Find<Text>(b)->units;
  });
}

}  // extern "C"
