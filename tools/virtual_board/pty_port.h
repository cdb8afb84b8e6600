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
  // A new raw pty at 115200 8N1; throws std::system_error. A stale one
  // starts with settings another program might have left on a port: 9600
  // baud, 2 stop bits, RTS/CTS and XON/XOFF flow control. (A Linux pty keeps
  // 8 data bits and no parity whatever it is told.)
  explicit PtyPort(bool stale = false);

  int master() const { return master_.get(); }
  const std::string& slavePath() const { return slavePath_; }

  // Bytes the board has written that no client has read yet.
  size_t UnreadByClient() const;

  // The line settings the client has left, as "115200 8N1 flow none" (flow:
  // "none", or any of "rts/cts", "xon/xoff out", "xon/xoff in" joined by
  // ","). A pty carries bytes whatever they say, so the board only reports
  // them.
  std::string LineSettings() const;

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slavePath_;
};

}  // namespace pinwright::vboard
