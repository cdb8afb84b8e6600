// The virtual-board program run as a child process, as the end-to-end tests
// run it: arguments in, control commands on its standard input, its lines
// read back from its standard output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "unique_fd.h"

namespace pinwright::vboard::testing {

using Bytes = std::vector<uint8_t>;

// "04 01 0D 0A" -> its bytes.
Bytes FromHex(const std::string& hex);

class BoardProcess {
 public:
  // Starts the program and waits for its "ready" line. The address after
  // "--tcp" is the one the test prefers: when another listener holds it, the
  // board is started again on the next fallback (loopback_address.h), and
  // tcpAddress() tells where it listens.
  explicit BoardProcess(std::vector<std::string> arguments);
  // Asks it to quit and waits for it; kills it if it does not go.
  ~BoardProcess();
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;

  // One control command: true on "ok", false on "error: ..." or silence.
  bool Command(const std::string& command);
  // Waits for a line equal to `line`, past the lines already waited for.
  bool WaitForLine(const std::string& line,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Reads what the board prints for `duration`, so that lines() is current.
  void CollectFor(std::chrono::milliseconds duration);
  // Every line the board has printed so far that has been read.
  const std::vector<std::string>& lines() const { return lines_; }
  // The address the board listens on; empty without "--tcp".
  const std::string& tcpAddress() const { return tcpAddress_; }

 private:
  // Runs the program: true once it is ready, false when it found its TCP
  // address taken and exited; throws on any other failure.
  bool Start(const std::vector<std::string>& arguments);
  bool ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  std::string tcpAddress_;
  UniqueFd toBoard_;
  UniqueFd fromBoard_;
  std::string pending_;
  std::vector<std::string> lines_;
};

// Reads exactly `count` bytes from `fd` (or fewer when `timeout` passes).
Bytes ReadBytes(int fd, size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3));
void WriteBytes(int fd, const Bytes& bytes);

}  // namespace pinwright::vboard::testing
