// fmhost as a user runs it: the sample plug-in driven by command scripts, with
// the transcript and exit status compared exactly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// status stays -1 when the shell cannot be started or fmhost does not exit normally.
struct Outcome {
  std::string out;
  int status = -1;
};

// Owns a popen stream. Close gives the wait status, and the destructor closes the stream only if
// Close was not reached; copying is deleted so it is never closed twice.
struct ReadPipe {
  explicit ReadPipe(FILE* opened) : file(opened) {}
  ~ReadPipe() {
    if (file != nullptr) pclose(file);
  }
  ReadPipe(const ReadPipe&) = delete;
  ReadPipe& operator=(const ReadPipe&) = delete;
  int Close() {
    const int status = pclose(file);
    file = nullptr;
    return status;
  }
  FILE* file;
};

// Runs `arguments` after fmhost's path through the shell; standard error is
// left out of the transcript unless `withErrors`.
Outcome RunFmhost(const std::string& arguments, bool withErrors = false) {
  // Standard error is dropped, or merged into the transcript with 2>&1.
  const std::string command =
      std::string(FMHOST_PATH) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
  Outcome outcome;
  ReadPipe pipe(popen(command.c_str(), "r"));
  if (pipe.file == nullptr) return outcome;
  char buffer[4096];
  // Reads until fread returns 0 at the end of output, then waits for the child.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.file)) > 0;)
    outcome.out.append(buffer, n);
  const int waited = pipe.Close();
  // A child ended by a signal gives -1, not an exit code.
  outcome.status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
  return outcome;
}

std::string WriteScript(const std::string& name, const std::string& text) {
  // Unique per process: other builds' tests may run beside these.
  const std::string path = ::testing::TempDir() + "fmhost_" + std::to_string(getpid()) + "_" + name;
  // Binary mode keeps "\r\n" in a script exactly as written.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

const std::string kPlugin = SAMPLE_PLUGIN_PATH;

TEST(Fmhost, DrivesAPlugInThroughEveryMessage) {
  // Includes a comment line ending in "\r\n" and an empty line, neither of which shows in the
  // transcript.
  const std::string script =
      "# every message, in the order a host sends them\r\n"
      "name\n"
      "name 4\n"
      "description\n"
      "options 5\n"
      "init 49\n"
      "functions\n"
      "init\n"
      "functions\n"
      "idle\n"
      "idle 1\n"
      "\n"
      "shutdown\n"
      "functions\n";
  const Outcome run = RunFmhost("--script " + WriteScript("messages.txt", script) + " " + kPlugin);
  EXPECT_EQ(run.status, 0);
  // A bare init is shown as init 57, and "init 49" answers -1 and registers nothing. After
  // shutdown, functions again finds nothing registered.
  EXPECT_EQ(run.out,
            "name -> Sample\n"
            "name 4 -> Sam\n"
            "description -> Sample plug-in\\r\\nfor fmhost\\\\tests\n"
            "options 5 -> (nothing written)\n"
            "init 49 -> -1\n"
            "(nothing registered)\n"
            "init 57 -> 57\n"
            "function 1 \"Sample_Echo\" 0..*: Sample_Echo( { text ; ... } )\n"
            "function 2 \"Sample_FileName\" 0..0: Sample_FileName\n"
            "step 201 \"Sample Echo\": <pluginstep> <parameter id=\"0\" type=\"calc\" "
            "label=\"text\"/> </pluginstep> -- Joins its parameters with \"|\"\\r\\nand answers "
            "them.\n"
            "script start: file=Sample.fmp12 script=Sample Script control=0 parameter=idle\\r1\n"
            "(nothing registered)\n");
}

TEST(Fmhost, WithinTellsACommandThatOutlastsItsBound) {
  // "quick" finishes inside its bound, and the 20 ms sleep outlasts its 0 ms bound and is
  // reported. Quit then ends the run with status 0, so the last echo never runs.
  const std::string script =
      "within 60000 echo quick\n"
      "within 0 sleep 20\n"
      "within 10 quit\n"
      "echo not reached\n";
  const Outcome run = RunFmhost("--script " + WriteScript("within.txt", script) + " " + kPlugin);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "quick\n(took longer than 0 ms)\n");
}

// A bounded command that does not come back ends the run a while after its
// bound, naming itself, rather than holding whatever runs fmhost.
TEST(Fmhost, WithinEndsTheRunWhenTheCommandHangs) {
  const std::string script =
      "echo before\n"
      "within 0 sleep 60000\n"
      "echo not reached\n";
  const Outcome run =
      RunFmhost("--script " + WriteScript("hang.txt", script) + " " + kPlugin, true);
  // Status 3 marks the hang, reported at 5000 ms though the bound is 0 ms.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out,
            "before\n"
            "fmhost: the command has run 5000 ms, its bound 0 ms: it hangs, and the run ends: "
            "sleep 60000\n");
}

TEST(Fmhost, CallsFunctionsAndStepsLikeACalculation) {
  // Names match without regard to case, and a bare name is a call with no parameters. filename
  // sets what Sample_FileName answers, and neither filename nor fail prints a line of its own.
  const std::string script =
      "init\n"
      "Sample_Echo( \"a\" ; 12 ; -1.5 ; \"q\\\"x\\r\" ; \"Grüß\" )\n"
      "sample_echo\n"
      "Sample_FileName\n"
      "filename My File.fmp12\n"
      "Sample_FileName()\n"
      "filename \" padded \"\n"
      "Sample_FileName()\n"
      "Sample_FileName( 1 )\n"
      "Missing( 1 )\n"
      "step \"sample echo\" ; \"x\" ; 2\n"
      "step \"Missing\"\n"
      "fail 1 1\n"
      "Sample_Echo( \"a\" )\n"
      "echo done\n"
      "quit\n"
      "Sample_Echo( \"not run\" )\n";
  // From standard input this time.
  const Outcome run = RunFmhost(kPlugin + " < " + WriteScript("calls.txt", script));
  EXPECT_EQ(run.status, 0);
  // After "fail 1 1" the next call answers "(no result)"; quit stops reading, so the last
  // Sample_Echo never runs.
  EXPECT_EQ(run.out,
            "init 57 -> 57\n"
            "Sample_Echo( \"a\" ; 12 ; -1.5 ; \"q\\\"x\\r\" ; \"Grüß\" ) = a|12|-1.5|q\"x\\r|Grüß\n"
            "sample_echo = \n"
            "Sample_FileName = Demo.fmp12\n"
            "Sample_FileName() = My File.fmp12\n"
            "Sample_FileName() =  padded \n"
            "Sample_FileName( 1 ) -> error: Sample_FileName takes 0..0 parameters, not 1\n"
            "Missing( 1 ) -> error: no function named Missing\n"
            "step \"sample echo\" ; \"x\" ; 2 = x|2\n"
            "step \"Missing\" -> error: no script step named Missing\n"
            "Sample_Echo( \"a\" ) = (no result)\n"
            "done\n");
}

TEST(Fmhost, ExitStatusTellsLoadAndInputFailures) {
  struct Case {
    std::string arguments;
    int status;
    std::string out;
  };
  const std::string malformed = WriteScript("malformed.txt", "echo before\nidle x\necho after\n");
  const std::string empty = WriteScript("empty.txt", "");
  // Status 2 for a bad script, option or missing script file; 1 for a plug-in that cannot be
  // loaded or has no entry point; 0 otherwise. The malformed script still ran its first line.
  const Case cases[] = {
      {"--script " + malformed + " " + kPlugin, 2, "before\n"},
      {"--script " + empty + " /nonexistent/Plugin.fmx", 1, ""},
      {"--script " + empty + " " + FMHOST_PATH, 1, ""},  // loads, but has no entry point
      {"--script /nonexistent/script.txt " + kPlugin, 2, ""},
      {"--script " + empty, 2, ""},
      {"--bogus " + kPlugin, 2, ""},
      {"--script " + empty + " " + kPlugin, 0, ""},
  };
  for (const Case& c : cases) {
    const Outcome run = RunFmhost(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.out, c.out) << c.arguments;
  }
  // --help exits 0 and lists the fail command in its usage.
  const Outcome help = RunFmhost("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: fmhost"), std::string::npos);
  EXPECT_NE(help.out.find("fail N CODE"), std::string::npos);
}

}  // namespace
