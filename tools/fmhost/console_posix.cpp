/*
 * Arguments pass through as given, the streams need no mode change, and isatty checks standard
 * input.
 */
#include <unistd.h>

#include "console.h"

namespace fmhost {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseBinaryStandardStreams() {}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

}  // namespace fmhost
