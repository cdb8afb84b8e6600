// What fmhost needs of the process's console on each platform.
#pragma once

#include <string>
#include <vector>

namespace fmhost {

// The command line as UTF-8, whatever the system's code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// Standard input and output carry bytes as they are: "\n" stays "\n".
void UseBinaryStandardStreams();
bool StandardInputIsTerminal();

}  // namespace fmhost
