// FM_Data_* and FM_DataVect_*: values and parameter lists.
#include <memory>

#include "host_call.h"
#include "shell/host_api.h"

using fmwrapper::detail::CallKind;
using fmwrapper::detail::Data;
using fmwrapper::detail::DataVect;
using fmwrapper::detail::GeneralFailure;
using fmwrapper::detail::HostCall;
using fmwrapper::detail::HostState;
using fmwrapper::detail::Locale;
using fmwrapper::detail::Text;

extern "C" {

void* FM_Data_Constructor1(HostErrorRecord* err) {
  // The new data starts unset, with dataType 0 and an empty text.
  return HostCall<void*>(
      "FM_Data_Constructor1", err, CallKind::kCanFail,
      [&](HostState& state) -> void* { return state.objects.Adopt(std::make_unique<Data>()); });
}

void FM_Data_Delete(void* data, HostErrorRecord* err) {
  // Marked kAlwaysWorks, so an injected failure that lands here moves to the next call. A pointer
  // that is not a live data object is still reported as a misuse.
  HostCall<void>("FM_Data_Delete", err, CallKind::kAlwaysWorks,
                 [&](HostState& state) { state.objects.Release(data, Data::kKind); });
}

const void* FM_Data_GetLocale(const void* data, HostErrorRecord* err) {
  // Returns the address of the locale inside the data. It is valid only while that data lives and
  // belongs to it, so the plug-in must not delete it.
  return HostCall<const void*>(
      "FM_Data_GetLocale", err, CallKind::kCanFail,
      [&](HostState& state) -> const void* { return &state.objects.Find<Data>(data)->locale; });
}

const void* FM_Data_GetAsText(const void* data, HostErrorRecord* err) {
  return HostCall<const void*>(
      "FM_Data_GetAsText", err, CallKind::kCanFail,
      [&](HostState& state) -> const void* { return &state.objects.Find<Data>(data)->text; });
}

int32_t FM_Data_SetAsText(void* data, const void* text, const void* locale, int32_t dataType,
                          HostErrorRecord* err) {
  return HostCall<int32_t>("FM_Data_SetAsText", err, CallKind::kCanFail,
                           [&](HostState& state) -> int32_t {
                             // All lookups come before any write, so a bad pointer leaves the
                             // target untouched. The locale, when given, is only checked for being
                             // live, because every locale behaves the same. The source units are
                             // copied, so the text may be the data's own text.
                             Data* const target = state.objects.Find<Data>(data);
                             const Text* const source = state.objects.Find<Text>(text);
                             if (locale != nullptr) state.objects.Find<Locale>(locale);
                             target->text.units = source->units;
                             target->dataType = dataType;
                             target->isSet = true;
                             return 0;
                           });
}

uint32_t FM_DataVect_Size(const void* vect, HostErrorRecord* err) {
  return HostCall<uint32_t>("FM_DataVect_Size", err, CallKind::kCanFail, [&](HostState& state) {
    // A bad vector pointer gives 0 with the error set in the record.
    return static_cast<uint32_t>(state.objects.Find<DataVect>(vect)->items.size());
  });
}

const void* FM_DataVect_AtAsText(const void* vect, uint32_t index, HostErrorRecord* err) {
  return HostCall<const void*>("FM_DataVect_AtAsText", err, CallKind::kCanFail,
                               [&](HostState& state) -> const void* {
                                 const DataVect* const params = state.objects.Find<DataVect>(vect);
                                 // An out-of-range index is a general failure, not a misuse: with
                                 // 2 items, index 2 sets the error and returns null without adding
                                 // to Misuses.
                                 if (index >= params->items.size()) {
                                   throw GeneralFailure("parameter index out of range");
                                 }
                                 // The item's address stays valid because the vector is never
                                 // resized after it is handed out.
                                 return &params->items[index];
                               });
}

}  // extern "C"
