// FM_ExprEnv_SessionID and FM_ExprEnv_Evaluate.
#include "host_call.h"
#include "shell/host_api.h"
#include "unicode.h"

using fmwrapper::detail::CallKind;
using fmwrapper::detail::Data;
using fmwrapper::detail::ExprEnv;
using fmwrapper::detail::HostCall;
using fmwrapper::detail::HostState;
using fmwrapper::detail::Text;

namespace {

// What FileMaker answers for an expression it cannot make sense of; the only
// expression this host understands is the one the plug-in asks.
constexpr int32_t kExpressionError = 1204;

}  // namespace

extern "C" {

uint64_t FM_ExprEnv_SessionID(const void* env, HostErrorRecord* err) {
  return HostCall<uint64_t>("FM_ExprEnv_SessionID", err, CallKind::kCanFail, [&](HostState& state) {
    // A bad environment pointer gives 0 with the error record set. Only the record tells this
    // apart from a real session id of 0.
    return state.objects.Find<ExprEnv>(env)->sessionId;
  });
}

int32_t FM_ExprEnv_Evaluate(const void* env, const void* expression, void* result,
                            HostErrorRecord* err) {
  return HostCall<int32_t>("FM_ExprEnv_Evaluate", err, CallKind::kCanFail,
                           [&](HostState& state) -> int32_t {
                             // Looked up only to check that it is a live environment. Its session
                             // plays no part in the evaluation.
                             state.objects.Find<ExprEnv>(env);
                             const Text* const source = state.objects.Find<Text>(expression);
                             Data* const target = state.objects.Find<Data>(result);
                             // Only this exact UTF-16 text matches, spaces included. Any other
                             // expression returns 1204 with no error in the record and leaves the
                             // result data unchanged.
                             if (source->units != u"Get ( FileName)") return kExpressionError;
                             // The file name set by SetFileName, or Demo.fmp12 after Reset.
                             target->text.units = fmwrapper::unicode::Utf8ToUtf16(state.fileName);
                             target->dataType = kHostDataText;
                             target->isSet = true;
                             return 0;
                           });
}

}  // extern "C"
