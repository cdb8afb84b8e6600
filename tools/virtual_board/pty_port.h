// The board's serial port: a pty whose slave side the plug-in opens as
// "COM3". The board keeps a slave descriptor of its own open, so the master
// never sees a hang-up while the plug-in has the port closed, and the pty's
// settings outlive every client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "unique_fd.h"

namespace pinwright::vboard {

class PtyPort {
 public:
  // A new raw pty; throws std::system_error.
  PtyPort();

  int master() const { return master_.get(); }
  const std::string& slavePath() const { return slavePath_; }

  // Bytes the board has written that no client has read yet.
  size_t UnreadByClient() const;

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slavePath_;
};

}  // namespace pinwright::vboard
