// Runs the virtual board as a child process for end-to-end tests: waits for
// it to be ready, sends it control commands, and stops it when the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace pinwright::testing {

class VirtualBoardProcess {
 public:
  // `arguments` are passed to the program as they stand.
  explicit VirtualBoardProcess(const std::vector<std::string>& arguments);
  ~VirtualBoardProcess();
  VirtualBoardProcess(const VirtualBoardProcess&) = delete;
  VirtualBoardProcess& operator=(const VirtualBoardProcess&) = delete;

  // Sends one control command and waits for its "ok" (true) or "error" line.
  bool Command(const std::string& command);
  // Waits until a line containing `text` has been printed (trace lines
  // included); false after `timeout`.
  bool WaitForLine(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads what the board prints for `duration`, so that lines() is current.
  void CollectFor(std::chrono::milliseconds duration);
  // Every line printed so far.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  bool ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
  size_t consumed_ = 0;
};

// Where the virtual board was built (set by CMake).
std::string VirtualBoardPath();

}  // namespace pinwright::testing
