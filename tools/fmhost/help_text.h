#pragma once

namespace fmhost {

// fmhost --help: how to start it, then kCommandHelp.
extern const char* const kUsage;
// The command language, also printed by the `help` command.
extern const char* const kCommandHelp;

}  // namespace fmhost
