// A small plug-in for fmhost's own tests: it answers every host message and
// registers two functions and a script step, using the host library the way a
// real plug-in does, on Linux and on Windows alike.
#include <cstdint>
#include <string>

#include "shell/host_api.h"

#if defined(_WIN32)
// C linkage keeps FMExternCallProc's plain name, so the host's symbol lookup finds it.
#define SAMPLE_EXPORT extern "C" __declspec(dllexport)
#else
#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Owns one host text, filled from UTF-8. get() is null when the host could not make it, and then
// assigning and deleting are skipped.
class Text {
 public:
  explicit Text(const char* utf8 = "") : text_(FM_Text_Constructor1(&err_)) {
    if (text_ != nullptr) FM_Text_Assign(text_, utf8, kHostEncodingUtf8, &err_);
  }
  ~Text() {
    if (text_ != nullptr) FM_Text_Delete(text_, &err_);
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  void* get() const { return text_; }

 private:
  HostErrorRecord err_{1, 0};
  void* text_;
};

// Each registration and unregistration makes its own identifier from the same four characters, so
// they all name the same plug-in.
class PluginId {
 public:
  PluginId() : id_(FM_QuadChar_Constructor2('S', 'M', 'P', 'L', &err_)) {}
  ~PluginId() {
    if (id_ != nullptr) FM_QuadChar_Delete(id_, &err_);
  }
  PluginId(const PluginId&) = delete;
  PluginId& operator=(const PluginId&) = delete;
  void* get() const { return id_; }

 private:
  HostErrorRecord err_{1, 0};
  void* id_;
};

// Owns one host data object, or null when the host could not make one.
class Data {
 public:
  Data() : data_(FM_Data_Constructor1(&err_)) {}
  ~Data() {
    if (data_ != nullptr) FM_Data_Delete(data_, &err_);
  }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  void* get() const { return data_; }

 private:
  HostErrorRecord err_{1, 0};
  void* data_;
};

// Set at the start of every message, so StartIdleScript and WriteString act on the record being
// handled. `initialised` is true only between a successful init and shutdown.
HostCallRecord* currentRecord = nullptr;
bool initialised = false;
int idleCount = 0;

// The result keeps its own locale and gets the text as text data.
void SetResult(void* result, const void* text) {
  HostErrorRecord err{1, 0};
  FM_Data_SetAsText(result, text, FM_Data_GetLocale(result, &err), kHostDataText, &err);
}

// Sample_Echo and the step "Sample Echo": the parameters joined by "|".
int16_t Echo(int16_t, const void*, const void* parameters, void* result) {
  HostErrorRecord err{1, 0};
  const Text answer;
  const Text separator("|");
  // A host that cannot make texts gets no answer, as FileMaker shows it.
  if (answer.get() == nullptr || separator.get() == nullptr) return 0;
  // No parameters give an empty answer. For "a" and "b" the answer is "a|b"; the start of 0 and
  // length of 0xFFFFFFFF append each whole text.
  const uint32_t count = FM_DataVect_Size(parameters, &err);
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) FM_Text_AppendText(answer.get(), separator.get(), 0, 0xFFFFFFFF, &err);
    FM_Text_AppendText(answer.get(), FM_DataVect_AtAsText(parameters, i, &err), 0, 0xFFFFFFFF,
                       &err);
  }
  SetResult(result, answer.get());
  return 0;
}

// Sample_FileName: what the host says Get ( FileName) is.
int16_t FileName(int16_t, const void* env, const void*, void* result) {
  HostErrorRecord err{1, 0};
  const Text expression("Get ( FileName)");
  const Data value;
  // A failure counts whether it comes from the return value or from the error record, and the
  // answer is then "?".
  if (FM_ExprEnv_Evaluate(env, expression.get(), value.get(), &err) != 0 || err.code != 0) {
    const Text failed("?");
    SetResult(result, failed.get());
  } else {
    SetResult(result, FM_Data_GetAsText(value.get(), &err));
  }
  return 0;
}

// Each later registration is tried only when the one before returned 0. The answer is 1 unless
// every code and the error record shared by the calls are 0. Echo is registered with bounds 0 and
// -1, and FileName with 0 and 0.
int32_t Register() {
  HostErrorRecord err{1, 0};
  const PluginId id;
  const Text echoName("Sample_Echo");
  const Text echoPrototype("Sample_Echo( { text ; ... } )");
  int32_t code = FM_ExprEnv_RegisterExternalFunction(
      id.get(), 1, echoName.get(), echoPrototype.get(), 0, -1, kHostFunctionFlags, Echo, &err);
  const Text fileName("Sample_FileName");
  const Text fileNamePrototype("Sample_FileName");
  if (code == 0) {
    code = FM_ExprEnv_RegisterExternalFunction(id.get(), 2, fileName.get(), fileNamePrototype.get(),
                                               0, 0, kHostFunctionFlags, FileName, &err);
  }
  const Text stepName("Sample Echo");
  const Text definition(
      "<pluginstep> <parameter id=\"0\" type=\"calc\" label=\"text\"/> </pluginstep>");
  const Text description("Joins its parameters with \"|\"\r\nand answers them.");
  if (code == 0) {
    code = FM_ExprEnv_RegisterScriptStep(id.get(), 201, stepName.get(), definition.get(),
                                         description.get(), kHostScriptStepFlags, Echo, &err);
  }
  return code == 0 && err.code == 0 ? 0 : 1;
}

// Also runs after a failed Register, so it may unregister identifiers that were never registered.
// It goes in reverse order of registration.
void Unregister() {
  HostErrorRecord err{1, 0};
  const PluginId id;
  FM_ExprEnv_UnRegisterScriptStep(id.get(), 201, &err);
  FM_ExprEnv_UnRegisterExternalFunction(id.get(), 2, &err);
  FM_ExprEnv_UnRegisterExternalFunction(id.get(), 1, &err);
}

void StartIdleScript() {
  HostErrorRecord err{1, 0};
  const Text file("Sample.fmp12");
  const Text script("Sample Script");
  // `idleCount` is raised before use, so the scripts get "idle", CR, then 1, 2, 3 and so on.
  const Text text(("idle\r" + std::to_string(++idleCount)).c_str());
  const Data parameter;
  FM_Data_SetAsText(parameter.get(), text.get(), FM_Data_GetLocale(parameter.get(), &err),
                    kHostDataText, &err);
  currentRecord->startScript(file.get(), script.get(), 0, parameter.get());
}

// `resultSlot` holds the address of a UTF-16 buffer of `outputSize` units. With `cut`, longer text
// is cut to size-1 units plus a terminator; for example, "Sample" in 4 units becomes "Sam".
// Without it, text that does not fit with its terminator is not written at all, so the 11 units of
// the options string need 12. A size of 0 writes nothing.
void WriteString(const std::u16string& text, bool cut) {
  auto* const buffer = reinterpret_cast<uint16_t*>(currentRecord->resultSlot);
  const uint32_t size = static_cast<uint32_t>(currentRecord->outputSize);
  if (size == 0 || (!cut && text.size() >= size)) return;
  const size_t length = text.size() < size ? text.size() : size - 1;
  for (size_t i = 0; i < length; ++i) buffer[i] = text[i];
  buffer[length] = 0;
}

}  // namespace

SAMPLE_EXPORT void FMExternCallProc(HostCallRecord* record) {
  currentRecord = record;
  switch (record->messageNumber) {
    case kHostMessageInit:
      // A host below version 50 gets -1. A failed registration is undone and answers -2. Only
      // success sets `initialised` and answers 57.
      if (record->sdkVersion < 50) {
        record->resultSlot = static_cast<uint64_t>(int64_t{-1});
      } else if (Register() != 0) {
        Unregister();
        record->resultSlot = static_cast<uint64_t>(int64_t{-2});
      } else {
        initialised = true;
        record->resultSlot = 57;
      }
      break;
    case kHostMessageIdle:
      // A script starts only when the plug-in is initialised and the idle parameter is 0.
      if (initialised && record->messageParameter == 0) StartIdleScript();
      break;
    case kHostMessageShutdown:
      initialised = false;
      Unregister();
      break;
    case kHostMessageGetString:
      // Only these three string ids get an answer; any other leaves the buffer as it was.
      if (record->messageParameter == kHostStringName) WriteString(u"Sample", true);
      if (record->messageParameter == kHostStringAppConfig) {
        WriteString(u"Sample plug-in\r\nfor fmhost\\tests", true);
      }
      if (record->messageParameter == kHostStringOptions) WriteString(u"SMPL1nnYYnn", false);
      break;
    default:
      break;
  }
}
