// The board's start-up when the client sets its line (--restart-on-line-set).
#include "virtual_board.h"

namespace pinwright::vboard {
namespace {

// A pty reports no change of its settings: the board looks this often.
constexpr std::chrono::milliseconds kLineWatchInterval{10};

}  // namespace

void VirtualBoard::PortCreated() {
  if (!options_.restartOnLineSet) return;
  startUp_.PortCreated(pty_->LineSettings());
  Write(LinkKind::kSerial, StartUp::Noise());
}

void VirtualBoard::RestartIfLineSet() {
  if (pty_ && startUp_.LineSet(pty_->LineSettings(), Clock::now())) {
    Trace("start-up");
    Write(LinkKind::kSerial, StartUp::Noise());
  }
}

void VirtualBoard::WatchLine() {
  RestartIfLineSet();
  After(kLineWatchInterval, [this] { WatchLine(); });
}

bool VirtualBoard::IgnoredWhileStarting() {
  if (!options_.restartOnLineSet) return false;
  // A command written right after the line was set must not slip in before
  // the board has seen the setting.
  RestartIfLineSet();
  if (startUp_.Starting(Clock::now())) {
    Trace("ignored while starting up");
    return true;
  }
  if (startUp_.StaleNoiseUnread(pty_->UnreadByClient())) {
    Trace("noise from before the line was set is unread");
  }
  return false;
}

}  // namespace pinwright::vboard
