#include "help_text.h"

namespace fmhost {

// clang-format off

const char* const kUsage =
    R"HELP(Usage: fmhost [--script FILE] PLUGIN
       fmhost --help

A stand-in for FileMaker: loads the plug-in file PLUGIN, sends it the host's
messages and calls the functions and script steps it registers, one command
per line. Commands come from FILE with --script, else from standard input;
when standard input is a terminal fmhost prompts for them.

Exit status: 0 when every command ran (a function that answers "?" is no
error of fmhost's), 1 when the plug-in could not be loaded, 2 for a command
line or a command fmhost cannot read, 3 when a command given a bound with
"within" hung. Without a terminal fmhost stops at the first command it
cannot read; errors go to standard error.

)HELP";

// Each command's description starts in the same column, so continuation lines align under it. The
// printed forms shown here, such as "init 57 -> ANSWER", "(nothing written)", "(no result)",
// "(handler answered N)" and "(took longer than MS ms)", are the ones HostSession writes, so a
// change to either side must be made to both.
const char* const kCommandHelp =
    R"HELP(Commands:
  init [VERSION]        Init message with sdkVersion VERSION (default 57);
                        prints "init 57 -> ANSWER". Every later message
                        carries the version of the latest init.
  name [SIZE]           GetString 128, the plug-in's name
  description [SIZE]    GetString 129, its description
  options [SIZE]        GetString 131, its options string
                        SIZE is the buffer size in UTF-16 units (default
                        1024); prints "name -> TEXT", or "(nothing
                        written)" when the buffer stayed untouched.
  functions             the functions and script steps registered now:
                          function ID "NAME" MIN..MAX: PROTOTYPE
                          step ID "NAME": DEFINITION [-- DESCRIPTION]
                        (MAX * = no upper limit)
  NAME( P1 ; P2 ; ... ) calls the registered function NAME (found without
  NAME() or NAME        regard to case) after checking its parameter
                        bounds; prints "EXPRESSION = RESULT".
  step "NAME" ; P1 ...  runs the registered script step NAME with the
                        parameters; prints "step ... = RESULT".
  idle [TYPE]           Idle message with idle type TYPE (default 0)
  shutdown              Shutdown message
  session N             later calls run in host session N (default 1)
  filename NAME         what Get ( FileName) gives (default Demo.fmp12);
                        NAME as it stands, or as a "text" literal
  fail N CODE           the N-th host library call from now (1 = the next)
                        fails with host error CODE (1 memory, 2 general)
  sleep MS              waits MS milliseconds
  within MS COMMAND     runs COMMAND; when it took longer than MS
                        milliseconds, prints "(took longer than MS ms)".
                        One that has not returned 2 * MS + 5000 ms after
                        it began hangs: the run ends there (status 3)
  echo TEXT             prints TEXT
  help                  prints this list
  quit                  ends the run (so does the end of the input)
  # ...                 comment; blank lines are ignored too

Parameters: a text in double quotes, in which \" stands for a double quote,
\\ for a backslash, \r for a carriage return (FileMaker's paragraph mark),
\n for a line feed, \t for a tab and \uXXXX for any UTF-16 unit; or a number
written bare (-12, 3.5, 1e3), which is passed as the text written.
Parameters are separated by ";".

Output: one line per answer, in UTF-8 with "\n" line ends. In texts from the
plug-in CR, LF, tab and backslash are shown as \r, \n, \t and \\, and other
control characters as \uXXXX. A script started by the plug-in is shown after
the command that started it:
  script start: file=FILE script=SCRIPT control=N parameter=TEXT
A result the handler never set shows as "(no result)"; a handler answer other
than 0 is added as "(handler answered N)".
)HELP";

// clang-format on

}  // namespace fmhost
