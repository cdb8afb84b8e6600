// The stand-in host's own controls, beside the FM_ operations: what a test or
// fmhost needs to play FileMaker (sessions, parameters, results), to watch the
// plug-in (registrations, script starts, live objects) and to make the host
// misbehave (refusals, injected host errors).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shell/host_api.h"

#if defined(_WIN32)
#if defined(FMWRAPPER_BUILD)
#define FMW_CONTROL __declspec(dllexport)
#else
#define FMW_CONTROL __declspec(dllimport)
#endif
#else
#define FMW_CONTROL __attribute__((visibility("default")))
#endif

namespace fmwrapper {

struct RegistryEvent {
  enum Kind { kRegisterFunction, kRegisterStep, kUnregisterFunction, kUnregisterStep };
  Kind kind;
  std::string pluginId;  // the four characters, "KTLV"
  int16_t id = 0;
  std::string name;         // UTF-8
  std::string prototype;    // functions: the prototype; steps: the definition (UTF-8)
  std::string description;  // steps only (UTF-8)
  int16_t minArgs = 0;
  int16_t maxArgs = 0;
  uint32_t flags = 0;
  HostFunctionHandler handler = nullptr;
  int32_t answer = 0;  // what the host answered
};

// A function or step that is registered now (registered and not unregistered).
struct RegisteredEntry {
  bool isStep = false;
  int16_t id = 0;
  std::string name;
  std::string prototype;  // or the step's definition
  int16_t minArgs = 0;
  int16_t maxArgs = 0;
  HostFunctionHandler handler = nullptr;
  std::string description;  // steps only (UTF-8)
  uint32_t flags = 0;
  std::string pluginId;
};

struct ScriptStart {
  std::string fileName;    // UTF-8
  std::string scriptName;  // UTF-8
  std::string parameter;   // UTF-8
  uint8_t control = 0;

  bool operator==(const ScriptStart& other) const {
    return fileName == other.fileName && scriptName == other.scriptName &&
           parameter == other.parameter && control == other.control;
  }
};

// For test messages.
inline void PrintTo(const ScriptStart& start, std::ostream* out) {
  *out << "{" << start.fileName << ", " << start.scriptName << ", " << start.parameter << ", "
       << int{start.control} << "}";
}

// Host objects owned by the caller. get() is what the plug-in receives.
class FMW_CONTROL Env {
 public:
  explicit Env(uint64_t sessionId);
  ~Env();
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  const void* get() const;

 private:
  void* env_;
};

class FMW_CONTROL Params {
 public:
  explicit Params(const std::vector<std::string>& utf8Values);
  // For texts the plug-in must see exactly, NUL units included.
  explicit Params(const std::vector<std::u16string>& utf16Values);
  ~Params();
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;
  const void* get() const;

 private:
  void* vect_;
};

class FMW_CONTROL Result {
 public:
  Result();
  ~Result();
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  void* get();
  std::string Text() const;        // UTF-8
  std::u16string Unicode() const;  // as stored
  bool IsSet() const;              // FM_Data_SetAsText has been called on it
  int32_t DataType() const;        // the type given to FM_Data_SetAsText, 0 before

 private:
  void* data_;
};

// Forget every registration, script start, refusal, injected failure and
// counter; the file name goes back to "Demo.fmp12" and script starts answer 0.
FMW_CONTROL void Reset();

FMW_CONTROL std::vector<RegistryEvent> RegistryEvents();
FMW_CONTROL std::vector<RegisteredEntry> Registered();
// The host answers `code` (non-zero) when the function or step `id` is
// registered. Steps are told apart by their ids (201..210).
FMW_CONTROL void RefuseRegistration(int16_t id, int32_t code = 1);

// The n-th FM_ call from now (1 = the next one) reports `code` (1 or 2) in its
// error record and does nothing else: it returns 0, false or null. Deletes
// always work; a failure that falls on one goes to the call after it.
FMW_CONTROL void FailCall(uint64_t n, int32_t code);
// FM_ calls made since the last Reset.
FMW_CONTROL uint64_t CallCount();
// Objects created since the last Reset by FM_ constructors (texts, data,
// four-character ids) or by Env, Params and Result (one each) and not yet
// deleted. Objects made before the Reset are not counted, also not when they
// are deleted later, so a test's own fixture objects need not be counted.
FMW_CONTROL int64_t LiveObjects();
// Since the last Reset: the FM_ calls (and script starts) that were passed
// something that is not a live host object of the right kind, each as
// "operation: what was wrong". Each is also printed to standard error.
FMW_CONTROL std::vector<std::string> Misuses();

// What "Get ( FileName)" evaluates to.
FMW_CONTROL void SetFileName(const std::string& utf8);
FMW_CONTROL std::vector<ScriptStart> ScriptStarts();
FMW_CONTROL void SetStartScriptAnswer(int32_t code);
// The callback to put in HostCallRecord::startScript.
FMW_CONTROL HostStartScriptProc StartScriptCallback();

// A host text's contents (UTF-8), for diagnostics.
FMW_CONTROL std::string TextToUtf8(const void* text);

}  // namespace fmwrapper
