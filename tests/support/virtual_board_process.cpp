/*
 * Runs the virtual board program as a child process, linked to this one by a pipe to its standard
 * input and a pipe from its standard output. Everything it prints is read into pending_, split
 * into lines and logged in lines_. consumed_ marks how far WaitForLine and Command have looked, so
 * a line already matched is not matched again. Command writes one line and reads until the board
 * answers "ok" or "error". The destructor asks the board to quit, waits about two seconds, then
 * kills it.
 */
#include "virtual_board_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace pinwright::testing {

std::string VirtualBoardPath() { return PINWRIGHT_VIRTUAL_BOARD; }

VirtualBoardProcess::VirtualBoardProcess(const std::vector<std::string>& arguments) {
  int in[2];
  int out[2];
  // dup2 clears close-on-exec on the copies it makes, so the child keeps its standard input and
  // output while every original pipe end closes at execv.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argv_storage{VirtualBoardPath()};
  argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Closing the child's ends here lets read see end of file once the child exits.
  close(in[0]);
  close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  if (!WaitForLine("ready")) {
    throw std::runtime_error("the virtual board did not get ready");
  }
}

VirtualBoardProcess::~VirtualBoardProcess() {
  if (toChild_ >= 0) {
    const char quit[] = "quit\n";
    (void)!write(toChild_, quit, sizeof quit - 1);
    close(toChild_);
  }
  if (pid_ > 0) {
    // Give it a moment to remove its port links, then make sure it is gone.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(20000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (fromChild_ >= 0) close(fromChild_);
}

bool VirtualBoardProcess::ReadLine(std::string& line,
                                   std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      lines_.push_back(line);
      return true;
    }
    // The remaining time is truncated to whole milliseconds, so with under one millisecond left
    // ReadLine gives up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fromChild_, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fromChild_, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

bool VirtualBoardProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Lines read earlier but not yet looked at, for example by CollectFor, are searched before any
  // new output is read.
  while (consumed_ < lines_.size()) {
    if (lines_[consumed_++].find(text) != std::string::npos) return true;
  }
  std::string line;
  while (ReadLine(line, deadline)) {
    consumed_ = lines_.size();
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void VirtualBoardProcess::CollectFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  std::string line;
  while (ReadLine(line, deadline)) {
  }
}

bool VirtualBoardProcess::Command(const std::string& command) {
  const std::string text = command + "\n";
  if (write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string line;
  while (ReadLine(line, deadline)) {
    // Lines printed while waiting for the reply count as seen, so a later WaitForLine only finds
    // what comes after.
    consumed_ = lines_.size();
    if (line == "ok") return true;
    // This is a prefix test: any line beginning with "error" counts as the error reply.
    if (line.rfind("error", 0) == 0) return false;
  }
  return false;
}

}  // namespace pinwright::testing
