// A board that restarts when its port is opened, as an Arduino does when the
// client raises DTR: it sends a few bytes of start-up noise and hears nothing
// for about a second. A pty has no DTR, so the client setting the line (a
// change of the pty's settings) stands for it; a fresh pty also holds noise
// from the board's power-up before any client opens it.
//
// The plug-in reads the handshake's answer without looking at it and drains
// the port before every command, so noise it failed to purge shows in no
// transcript. The board tells instead: when it answers its first command after
// a restart, the client should have read nothing yet, and whatever is still
// queued for it beyond the restart's own noise was there before the line was
// set.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pinwright::vboard {

class StartUp {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kDuration{1000};
  // What a board's serial line carries while it starts: no frame, no CR LF,
  // and neither XON nor XOFF, which a client's stale line would take.
  static const std::vector<uint8_t>& Noise();

  // A new pty with these settings; its power-up noise is queued on it.
  void PortCreated(const std::string& line);
  // The pty's settings now: true when the client has just set the line, which
  // restarts the board (the caller sends the noise). A change while starting
  // restarts it again.
  bool LineSet(const std::string& line, Clock::time_point now);
  bool Starting(Clock::time_point now) const { return now < startedAt_ + kDuration; }
  // Called before the board answers a command, with the bytes the client has
  // not read: true, once per restart, when noise from before the line was set
  // is among them.
  bool StaleNoiseUnread(size_t unreadByClient);

 private:
  std::string line_;
  Clock::time_point startedAt_{};
  size_t noiseSinceLineSet_ = 0;
  bool checkAnswer_ = false;
};

}  // namespace pinwright::vboard
