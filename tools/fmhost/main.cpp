// fmhost: the command-line stand-in for FileMaker.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_syntax.h"
#include "console.h"
#include "hang_watchdog.h"
#include "help_text.h"
#include "host_session.h"
#include "plugin_module.h"

namespace {

// Exit statuses of the run: 0 on success, 1 when the plug-in cannot be loaded, 2 for bad options,
// an unreadable script or a command line that cannot be read, and 3, which only the watchdog uses
// when a bounded command hangs.
constexpr int kExitOk = 0;
constexpr int kExitNoPlugin = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitHung = 3;

// A run with `help` set needs no plug-in path; every other run needs exactly one.
struct Options {
  std::string pluginPath;
  std::optional<std::string> scriptPath;
  bool help = false;
};

// arguments[0], the program name, is skipped, and "--script" takes the argument after it. A lone
// "-" is not taken as an option, since that test needs two characters, so it becomes the plug-in
// path; for example "fmhost -h" gives help with no path.
Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--script") {
      // Reached when "--script" is the last argument, so there is no file name to take.
      if (i + 1 == arguments.size()) throw std::invalid_argument("--script needs a file name");
      options.scriptPath = arguments[++i];
    } else if (argument.size() > 1 && argument.front() == '-') {
      throw std::invalid_argument("unknown option " + argument);
    } else if (options.pluginPath.empty()) {
      options.pluginPath = argument;
    } else {
      throw std::invalid_argument("more than one plug-in file given");
    }
  }
  if (!options.help && options.pluginPath.empty()) {
    throw std::invalid_argument("no plug-in file given");
  }
  return options;
}

// Runs every command of `input`; answers the exit status.
int RunCommands(fmhost::HostSession& session, std::istream& input, bool interactive) {
  // Stays 0 unless a line fails to read. Interactively it stays 2 after any such line, even when
  // later lines run.
  int status = kExitOk;
  std::string line;
  // `number` counts every line read from 1, failed ones too, so error messages name the script's
  // own line.
  for (size_t number = 1;; ++number) {
    if (interactive) std::cout << "fmhost> " << std::flush;
    if (!std::getline(input, line)) {
      // Ends the prompt's line so the shell prompt does not follow it.
      if (interactive) std::cout << '\n';  // the prompt's line, ended by end of input
      break;
    }
    // Drops a trailing CR so scripts saved with CRLF read the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    try {
      if (!session.Execute(line)) break;
    } catch (const fmhost::SyntaxError& error) {
      // Flushes standard output first so the error appears after the output of earlier lines.
      std::cout.flush();
      std::cerr << "fmhost: line " << number << ": " << error.what() << ": " << line << '\n';
      status = kExitBadInput;
      // In a script the first bad line ends the run; at a terminal the user may type on.
      if (!interactive) break;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  fmhost::UseBinaryStandardStreams();
  Options options;
  try {
    options = ParseOptions(fmhost::CommandLineArguments(argc, argv));
  } catch (const std::invalid_argument& error) {
    std::cerr << "fmhost: " << error.what() << "\n" << fmhost::kUsage;
    return kExitBadInput;
  }
  if (options.help) {
    std::cout << fmhost::kUsage << fmhost::kCommandHelp;
    return kExitOk;
  }

  // The script is opened, and an unreadable one rejected, before the plug-in is loaded. u8path
  // reads the name as UTF-8.
  std::ifstream script;
  if (options.scriptPath) {
    script.open(std::filesystem::u8path(*options.scriptPath), std::ios::binary);
    if (!script) {
      std::cerr << "fmhost: cannot read the script " << *options.scriptPath << '\n';
      return kExitBadInput;
    }
  }

  // Declared before `session`, so the session is destroyed first and the plug-in is unloaded only
  // after it.
  std::unique_ptr<fmhost::PluginModule> plugin;
  try {
    plugin = std::make_unique<fmhost::PluginModule>(options.pluginPath);
  } catch (const std::runtime_error& error) {
    std::cerr << "fmhost: cannot load the plug-in " << options.pluginPath << ": " << error.what()
              << '\n';
    return kExitNoPlugin;
  }

  fmhost::HangWatchdog watchdog(kExitHung);
  fmhost::HostSession session(plugin->entryPoint(), plugin->handle(), std::cout, watchdog);
  // The prompt is shown only when commands come from a terminal and not from a script.
  const bool interactive = !options.scriptPath && fmhost::StandardInputIsTerminal();
  const int status = RunCommands(session, options.scriptPath ? script : std::cin, interactive);
  std::cout.flush();
  return status;
}
