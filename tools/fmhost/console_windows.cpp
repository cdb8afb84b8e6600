// windows.h must come first: shellapi.h builds on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <memory>

#include "console.h"

namespace fmhost {
namespace {

// Frees the argument block from CommandLineToArgvW when the unique_ptr ends, on every return path.
struct LocalFreeDeleter {
  void operator()(LPWSTR* block) const { LocalFree(block); }
};

std::string Narrow(const wchar_t* wide) {
  // With length -1 the count includes the terminating NUL, which the resize then cuts off: L"ab"
  // gives 3 bytes, then "ab". When conversion fails, the one byte kept leaves an empty string.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreeDeleter> wide(
      CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide.get()[i]));
  return arguments;
}

void UseBinaryStandardStreams() {
  // Binary mode stops the C runtime turning "\n" into "\r\n" on output and "\r\n" into "\n" on
  // input.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace fmhost
