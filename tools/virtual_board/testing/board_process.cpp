/*
 * Runs the virtual-board program as a child for tests: control lines go to its standard input
 * through one pipe, and its output lines come back through another. Those lines are buffered in
 * pending_ and recorded in lines_. With --tcp, the constructor restarts the child on each fallback
 * address until one binds. Command, WaitForLine and CollectFor all take lines through ReadLine, so
 * each line is consumed by only one of them.
 */
#include "board_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "loopback_address.h"
#include "options.h"

namespace pinwright::vboard::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Time left as a poll timeout, clamped to 0 once past, since a negative timeout would make poll
// wait forever.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Waits for `pid` to end, killing it after `patience`; its wait status.
int Reap(pid_t pid, std::chrono::milliseconds patience) {
  int status = 0;
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace

// Takes two hex digits at a time and skips spaces, so "04 01" and "0401" give the same bytes.
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

BoardProcess::BoardProcess(std::vector<std::string> arguments) {
  const auto tcp = std::find(arguments.begin(), arguments.end(), "--tcp");
  if (tcp == arguments.end() || std::next(tcp) == arguments.end()) {
    if (!Start(arguments)) throw std::runtime_error("the virtual board found its address taken");
    return;
  }
  // A reference into arguments: the lambda overwrites this word with each candidate, so the
  // preferred address is copied before the call.
  std::string& address = *std::next(tcp);
  // The board binds itself: a test that bound first to see whether the
  // address is free would race with the other runs.
  tcpAddress_ = ListenOnFreeLoopback(std::string(address), [&](const std::string& candidate) {
    address = candidate;
    return Start(arguments);
  });
}

bool BoardProcess::Start(const std::vector<std::string>& arguments) {
  int toBoard[2];
  int fromBoard[2];
  // Close-on-exec keeps the parent's pipe ends out of the board; dup2 in the child puts copies
  // without that flag on stdin and stdout.
  if (::pipe2(toBoard, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(fromBoard, O_CLOEXEC) != 0) {
    ::close(toBoard[0]);
    ::close(toBoard[1]);
    throw std::runtime_error("pipe");
  }
  // The parent's ends replace any earlier Start's, and the buffers are emptied so a restarted
  // board's lines start fresh.
  UniqueFd boardStdin(toBoard[0]);
  UniqueFd boardStdout(fromBoard[1]);
  toBoard_ = UniqueFd(toBoard[1]);
  fromBoard_ = UniqueFd(fromBoard[0]);
  pending_.clear();
  lines_.clear();

  std::vector<std::string> words{VIRTUAL_BOARD_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  // If execv fails, the child exits with 127 at once, without running the parent's destructors.
  if (pid_ == 0) {
    ::dup2(boardStdin.get(), STDIN_FILENO);
    ::dup2(boardStdout.get(), STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  boardStdout.Reset();  // the board's output ends when the board does
  // When ready never comes, the exit status separates a taken address from any other failure; a
  // taken address returns false so the caller tries the next one.
  if (WaitForLine("ready")) return true;
  const int status = Reap(pid_, std::chrono::seconds(2));
  if (WIFEXITED(status) && WEXITSTATUS(status) == kExitAddressTaken) return false;
  throw std::runtime_error("the virtual board did not get ready");
}

// The write may fail if the board is already gone; Reap still collects it.
BoardProcess::~BoardProcess() {
  const std::string quit = "quit\n";
  (void)!::write(toBoard_.get(), quit.data(), quit.size());
  Reap(pid_, std::chrono::seconds(2));
}

// Hands out a buffered line before reading more, since one read may bring part of a line or
// several lines. Returns false on timeout, end of file or read error, keeping any partial line in
// pending_.
bool BoardProcess::ReadLine(std::string& line, Clock::time_point deadline) {
  for (;;) {
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      lines_.push_back(line);
      return true;
    }
    pollfd ready{fromBoard_.get(), POLLIN, 0};
    if (::poll(&ready, 1, MillisecondsLeft(deadline)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fromBoard_.get(), buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

bool BoardProcess::WaitForLine(const std::string& wanted, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string line;
  while (ReadLine(line, deadline)) {
    if (line == wanted) return true;
  }
  return false;
}

void BoardProcess::CollectFor(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  std::string line;
  while (ReadLine(line, deadline)) {
  }
}

// Skips other lines, still recording them, until the first "ok" or "error: " line, allowing five
// seconds.
bool BoardProcess::Command(const std::string& command) {
  const std::string text = command + "\n";
  if (::write(toBoard_.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  std::string line;
  while (ReadLine(line, deadline)) {
    if (line == "ok") return true;
    if (line.rfind("error: ", 0) == 0) return false;
  }
  return false;
}

// Asks for at most the bytes still missing, so nothing past count is consumed; returns what it has
// on timeout or end of file.
Bytes ReadBytes(int fd, size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Bytes bytes;
  while (bytes.size() < count) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, MillisecondsLeft(deadline)) <= 0) break;
    uint8_t buffer[256];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

// A short write throws as well, since it would leave the board with only part of the bytes.
void WriteBytes(int fd, const Bytes& bytes) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write to the board failed");
  }
}

}  // namespace pinwright::vboard::testing
