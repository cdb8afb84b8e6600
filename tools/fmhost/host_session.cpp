/*
 * Runs fmhost's command language against a loaded plug-in. Execute takes one line, skips blank
 * lines and # comments, dispatches on the first word, and reads any other line as a function call.
 * Messages go through Send, which copies the persistent record_ (sdkVersion, module instance,
 * startScript callback and result slot) into a fresh record for each call and keeps that record in
 * latest_. Function and step calls go through CallHandler in the current session. Each answer is
 * one output line, with the plug-in's text passed through Visible, and script starts the plug-in
 * recorded are printed after each command. Unreadable command text is thrown to the caller as
 * SyntaxError; failures inside the plug-in are printed instead.
 */
#include "host_session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "command_syntax.h"
#include "fmwrapper_control.h"
#include "help_text.h"
#include "unicode.h"
#include "visible_text.h"

namespace fmhost {
namespace {

constexpr int16_t kDefaultSdkVersion = 57;
constexpr uint32_t kDefaultBufferUnits = 1024;
// GetString buffers start out filled with this, so a message that writes
// nothing can be told from one that writes an empty text.
constexpr uint16_t kUnwritten = 0xFFFF;
// Added to twice the bound to give within's hang limit: within 100 ends the run after 5200 ms.
constexpr std::chrono::milliseconds kHangMargin{5000};

// Splits at the first blank or tab; rest gets the trimmed remainder, or nothing when there is no
// blank: "init  57" gives "init" and "57".
std::string_view FirstWord(std::string_view line, std::string_view& rest) {
  const size_t end = line.find_first_of(" \t");
  if (end == std::string_view::npos) {
    rest = {};
    return line;
  }
  rest = Trim(line.substr(end));
  return line.substr(0, end);
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (text = Trim(text); !text.empty(); text = Trim(text)) {
    std::string_view rest;
    words.push_back(FirstWord(text, rest));
    text = rest;
  }
  return words;
}

template <typename T>
T Integer(std::string_view word, T min, T max, const char* what) {
  long long value = 0;
  // std::from_chars takes no leading "+", so "+5" fails, and text outside the range of long long
  // fails too.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The upper check runs in unsigned long long and only for positive values, so a maximum like
  // that of uint64_t is compared without wrapping and a negative value never turns into a huge
  // one; with min 0, "-1" fails on the lower check.
  if (error != std::errc() || end != word.data() + word.size() ||
      value < static_cast<long long>(min) ||
      (value > 0 &&
       static_cast<unsigned long long>(value) > static_cast<unsigned long long>(max))) {
    throw SyntaxError(std::string(what) + " must be a whole number from " + std::to_string(min) +
                      " to " + std::to_string(max));
  }
  return static_cast<T>(value);
}

// The words after a command, which takes at most `count` of them.
std::vector<std::string_view> Arguments(std::string_view command, std::string_view text,
                                        size_t count) {
  std::vector<std::string_view> words = Words(text);
  if (words.size() > count) {
    throw SyntaxError(std::string(command) + " takes at most " + std::to_string(count) +
                      (count == 1 ? " argument" : " arguments"));
  }
  return words;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  // Only ASCII bytes are lowered; bytes of UTF-8 sequences stay as they are, so names that differ
  // only in non-ASCII case do not match.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
  return lower;
}

// Function names are matched as FileMaker matches them: without regard to case.
std::vector<fmwrapper::RegisteredEntry>::const_iterator FindRegistered(
    const std::vector<fmwrapper::RegisteredEntry>& entries, bool isStep, std::string_view name) {
  const std::string wanted = AsciiLower(name);
  // When two names differ only in case, the first matching entry wins.
  return std::find_if(entries.begin(), entries.end(), [&](const fmwrapper::RegisteredEntry& e) {
    return e.isStep == isStep && AsciiLower(e.name) == wanted;
  });
}

std::string Bounds(int16_t minArgs, int16_t maxArgs) {
  // A negative maximum means no upper limit: 1 and -1 give "1..*".
  return std::to_string(minArgs) + ".." + (maxArgs < 0 ? "*" : std::to_string(maxArgs));
}

}  // namespace

HostSession::HostSession(EntryPoint entryPoint, void* moduleInstance, std::ostream& out,
                         HangWatchdog& watchdog)
    : entryPoint_(entryPoint), out_(out), watchdog_(watchdog) {
  record_.sdkVersion = kDefaultSdkVersion;
  record_.moduleInstance = moduleInstance;
  record_.startScript = fmwrapper::StartScriptCallback();
  // Script starts already recorded when the session begins are never reported.
  scriptStartsShown_ = fmwrapper::ScriptStarts().size();
}

bool HostSession::Execute(std::string_view line) {
  line = Trim(line);
  // true means go on; only quit, given directly or inside within, answers false.
  if (line.empty() || line.front() == '#') return true;
  std::string_view rest;
  const std::string_view command = FirstWord(line, rest);

  // Commands are tried before functions, so a function that shares a command's name is reached
  // only by writing "(" right after the name. For example, init() makes the first word differ from
  // init.
  if (command == "quit") {
    Arguments(command, rest, 0);
    return false;
  } else if (command == "init") {
    Init(rest);
  } else if (command == "name") {
    GetString(command, kHostStringName, rest);
  } else if (command == "description") {
    GetString(command, kHostStringAppConfig, rest);
  } else if (command == "options") {
    GetString(command, kHostStringOptions, rest);
  } else if (command == "functions") {
    Arguments(command, rest, 0);
    ListFunctions();
  } else if (command == "step") {
    RunStep(rest);
  } else if (command == "idle") {
    Idle(rest);
  } else if (command == "shutdown") {
    Arguments(command, rest, 0);
    Send(kHostMessageShutdown, 0);
  } else if (command == "session") {
    const auto words = Arguments(command, rest, 1);
    if (words.size() != 1) throw SyntaxError("session takes the session id");
    sessionId_ = Integer<uint64_t>(words[0], 0, std::numeric_limits<int64_t>::max(), "session id");
  } else if (command == "filename") {
    // A name starting with a double quote is read as a text literal with escapes and must be
    // exactly one value; anything else is taken as it stands, inner blanks included.
    if (!rest.empty() && rest.front() == '"') {
      const std::vector<std::u16string> values = ParseValueList(rest);
      if (values.size() != 1) throw SyntaxError("filename takes one file name");
      fmwrapper::SetFileName(fmwrapper::unicode::Utf16ToUtf8(values[0]));
    } else {
      if (rest.empty()) throw SyntaxError("filename takes the file name");
      fmwrapper::SetFileName(std::string(rest));
    }
  } else if (command == "fail") {
    const auto words = Arguments(command, rest, 2);
    if (words.size() != 2) throw SyntaxError("fail takes the call number and the error code");
    const auto n = Integer<uint64_t>(words[0], 1, std::numeric_limits<int64_t>::max(), "call");
    fmwrapper::FailCall(n, Integer<int32_t>(words[1], 1, 2, "error code"));
  } else if (command == "sleep") {
    const auto words = Arguments(command, rest, 1);
    if (words.size() != 1) throw SyntaxError("sleep takes milliseconds");
    std::this_thread::sleep_for(
        std::chrono::milliseconds(Integer<uint32_t>(words[0], 0, 3600000, "milliseconds")));
  } else if (command == "within") {
    // Returns at once, because the inner Execute has already reported script starts and
    // ExecuteWithin flushes.
    return ExecuteWithin(rest);
  } else if (command == "echo") {
    out_ << rest << '\n';
  } else if (command == "help") {
    out_ << kCommandHelp;
  } else {
    CallFunction(line);
  }
  // A command that throws skips this step; script starts it caused, if any, are printed after the
  // next command.
  ReportScriptStarts();
  out_.flush();
  return true;
}

bool HostSession::ExecuteWithin(std::string_view arguments) {
  // Bounds are checked in the transcript itself, so that it reads the same
  // on a fast and a slow machine as long as the call keeps its bound.
  std::string_view inner;
  const std::string_view limit = FirstWord(arguments, inner);
  const auto bound =
      std::chrono::milliseconds(Integer<uint32_t>(limit, 0, 3600000, "milliseconds"));
  if (Trim(inner).empty()) throw SyntaxError("within takes milliseconds and a command");
  // A command that has not come back long after its bound hangs: the run
  // ends there, rather than at the time-out of whatever runs fmhost. The
  // margin is one no busy machine reaches with a command that keeps its
  // bound.
  const auto hung = 2 * bound + kHangMargin;
  // The watch lives only while the inner command runs; if that command throws, the watch ends as
  // the exception leaves.
  const HangWatchdog::Watch watch(
      watchdog_,
      "fmhost: the command has run " + std::to_string(hung.count()) + " ms, its bound " +
          std::to_string(bound.count()) +
          " ms: it hangs, and the run ends: " + std::string(Trim(inner)),
      hung);
  const auto start = std::chrono::steady_clock::now();
  const bool goOn = Execute(inner);
  // The note follows the inner command's own output, and the elapsed time includes writing that
  // output.
  if (std::chrono::steady_clock::now() - start > bound) {
    out_ << "(took longer than " << bound.count() << " ms)\n";
  }
  out_.flush();
  return goOn;
}

void HostSession::Init(std::string_view arguments) {
  const auto words = Arguments("init", arguments, 1);
  record_.sdkVersion = words.empty()
                           ? kDefaultSdkVersion
                           : Integer<int16_t>(words[0], std::numeric_limits<int16_t>::min(),
                                              std::numeric_limits<int16_t>::max(), "sdkVersion");
  // Cleared so that an Init the plug-in does not answer prints 0 rather than an earlier value.
  record_.resultSlot = 0;
  Send(kHostMessageInit, 0);
  out_ << "init " << record_.sdkVersion << " -> " << static_cast<int64_t>(record_.resultSlot)
       << '\n';
}

void HostSession::GetString(std::string_view command, uint8_t stringId,
                            std::string_view arguments) {
  const auto words = Arguments(command, arguments, 1);
  const uint32_t size = words.empty()
                            ? kDefaultBufferUnits
                            : Integer<uint32_t>(words[0], 0, 1u << 20, "buffer size in units");
  // At least one unit, so the address passed points to real storage even when size is 0, while
  // outputSize still says 0.
  std::vector<uint16_t> buffer(std::max<uint32_t>(size, 1), kUnwritten);
  record_.outputSize = size;
  record_.resultSlot = reinterpret_cast<uintptr_t>(buffer.data());
  Send(kHostMessageGetString, stringId);
  // The buffer ends with this function, so the slot is cleared before any later message could
  // carry its address.
  record_.resultSlot = 0;
  record_.outputSize = 0;

  out_ << command << (words.empty() ? "" : " ") << (words.empty() ? "" : words[0]) << " -> ";
  // Only the first size units are searched for the NUL. With size 4 and "ab" plus NUL written, nul
  // is at index 2 and "ab" prints. With "abcd" and no NUL in the first four units, all four print
  // with the note.
  const auto buffered = buffer.begin() + size;
  const auto nul = std::find(buffer.begin(), buffered, 0);
  // Untouched means every unit still holds kUnwritten, including the extra unit for size 0.
  if (std::all_of(buffer.begin(), buffer.end(), [](uint16_t u) { return u == kUnwritten; })) {
    out_ << "(nothing written)\n";
  } else if (nul == buffered) {
    out_ << Visible(std::u16string(buffer.begin(), buffered)) << " (no NUL at the end)\n";
  } else {
    out_ << Visible(std::u16string(buffer.begin(), nul)) << '\n';
  }
}

void HostSession::ListFunctions() {
  const std::vector<fmwrapper::RegisteredEntry> entries = fmwrapper::Registered();
  if (entries.empty()) out_ << "(nothing registered)\n";
  for (const fmwrapper::RegisteredEntry& e : entries) {
    if (e.isStep) {
      out_ << "step " << e.id << " \"" << Visible(e.name) << "\": " << Visible(e.prototype);
      if (!e.description.empty()) out_ << " -- " << Visible(e.description);
      out_ << '\n';
    } else {
      out_ << "function " << e.id << " \"" << Visible(e.name) << "\" "
           << Bounds(e.minArgs, e.maxArgs) << ": " << Visible(e.prototype) << '\n';
    }
  }
}

void HostSession::CallFunction(std::string_view expression) {
  const FunctionCall call = ParseFunctionCall(expression);
  const std::vector<fmwrapper::RegisteredEntry> entries = fmwrapper::Registered();
  const auto entry = FindRegistered(entries, false, call.name);
  // The expression is echoed as written before the outcome, so the error or the result completes
  // the same line.
  out_ << expression;
  if (entry == entries.end()) {
    out_ << " -> error: no function named " << call.name << '\n';
    return;
  }
  const size_t count = call.parameters.size();
  // A negative minimum counts as 0 and a negative maximum as no limit. With bounds 1..2, three
  // parameters print an error and the handler is not called.
  if (count < static_cast<size_t>(std::max<int16_t>(entry->minArgs, 0)) ||
      (entry->maxArgs >= 0 && count > static_cast<size_t>(entry->maxArgs))) {
    out_ << " -> error: " << entry->name << " takes " << Bounds(entry->minArgs, entry->maxArgs)
         << " parameters, not " << count << '\n';
    return;
  }
  CallHandler(*entry, call.parameters);
}

void HostSession::RunStep(std::string_view arguments) {
  std::vector<std::u16string> values = ParseValueList(arguments);
  // values is checked first, so front() is read only on non-empty text; a step named by a bare
  // number is refused.
  if (values.empty() || arguments.front() != '"') {
    throw SyntaxError("step takes the step's name in double quotes, then its parameters");
  }
  const std::string name = fmwrapper::unicode::Utf16ToUtf8(values.front());
  values.erase(values.begin());
  const std::vector<fmwrapper::RegisteredEntry> entries = fmwrapper::Registered();
  const auto entry = FindRegistered(entries, true, name);
  out_ << "step " << arguments;
  if (entry == entries.end()) {
    out_ << " -> error: no script step named " << Visible(name) << '\n';
    return;
  }
  // Unlike a function call, a step's parameter count is not checked here.
  CallHandler(*entry, values);
}

void HostSession::CallHandler(const fmwrapper::RegisteredEntry& entry,
                              const std::vector<std::u16string>& parameters) {
  const fmwrapper::Env env(sessionId_);
  const fmwrapper::Params params(parameters);
  fmwrapper::Result result;
  int16_t answer = 0;
  try {
    answer = entry.handler(entry.id, env.get(), params.get(), result.get());
  } catch (...) {
    out_ << " -> error: an exception left the plug-in\n";
    return;
  }
  out_ << " = " << (result.IsSet() ? Visible(result.Unicode()) : "(no result)");
  if (answer != 0) out_ << " (handler answered " << answer << ")";
  out_ << '\n';
}

void HostSession::Idle(std::string_view arguments) {
  const auto words = Arguments("idle", arguments, 1);
  Send(kHostMessageIdle, words.empty() ? 0 : Integer<uint8_t>(words[0], 0, 255, "idle type"));
}

void HostSession::Send(uint8_t message, uint8_t parameter) {
  record_.messageNumber = message;
  record_.messageParameter = parameter;
  // Each message gets a fresh copy of record_; latest_ keeps it alive until the next message, and
  // the previous copy is freed only after this call returns.
  auto fresh = std::make_unique<HostCallRecord>(record_);
  try {
    entryPoint_(fresh.get());
  } catch (...) {
    out_ << "error: an exception left FMExternCallProc (message " << int{message} << ")\n";
  }
  // Copied back even after an exception, so Init reads whatever the plug-in left in the slot.
  record_.resultSlot = fresh->resultSlot;  // the plug-in's answer
  latest_ = std::move(fresh);
}

void HostSession::ReportScriptStarts() {
  const std::vector<fmwrapper::ScriptStart> starts = fmwrapper::ScriptStarts();
  // scriptStartsShown_ counts the starts already printed, so each start is printed once, in the
  // order recorded.
  for (; scriptStartsShown_ < starts.size(); ++scriptStartsShown_) {
    const fmwrapper::ScriptStart& start = starts[scriptStartsShown_];
    out_ << "script start: file=" << Visible(start.fileName)
         << " script=" << Visible(start.scriptName) << " control=" << int{start.control}
         << " parameter=" << Visible(start.parameter) << '\n';
  }
}

}  // namespace fmhost
