// The ways a board or its network lets the client down, switched by control
// commands: replies split, without their line end, after noise or followed by
// a hang-up; a link closed in place of a reply; a heartbeat nobody asked for;
// a wifi name that never ends; an address that stops answering; chosen bytes
// in place of a reply.
#include <algorithm>
#include <string>

#include "frame_layout.h"
#include "virtual_board.h"

namespace pinwright::vboard {
namespace {

// How far apart the two pieces of a split reply go out.
constexpr std::chrono::milliseconds kSplitGap{150};
constexpr std::chrono::milliseconds kHeartbeatInterval{1000};
const std::vector<uint8_t> kHeartbeat = {'H', 'B', '\r', '\n'};
constexpr uint8_t kWifiName = 0x13;
constexpr std::chrono::milliseconds kDripInterval{60};
// The name's letters that go out with the opcode and code.
constexpr size_t kTrickleHead = 2;

// False for an empty `start`: a mode without bytes is off.
bool BeginsWith(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& start) {
  return !start.empty() && frame.size() >= start.size() &&
         std::equal(start.begin(), start.end(), frame.begin());
}

bool EndsWithLineEnd(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == '\n';
}

}  // namespace

// Replies -------------------------------------------------------------------

void VirtualBoard::Send(LinkKind kind, std::vector<uint8_t> bytes) {
  if (!tail_.empty() && EndsWithLineEnd(bytes)) {
    bytes.insert(bytes.end() - 2, tail_.begin(), tail_.end());
  }
  if (kind == LinkKind::kTcp && !tcpLineEnd_ && EndsWithLineEnd(bytes)) {
    bytes.resize(bytes.size() - 2);
  }
  std::vector<TimedPiece> noise = noise_;
  if (noiseOnce_) {
    noise_.clear();
    noiseOnce_ = false;
  }
  SendAfterNoise(kind, std::move(noise), 0, std::move(bytes));
}

void VirtualBoard::SendAfterNoise(LinkKind kind, std::vector<TimedPiece> noise, size_t next,
                                  std::vector<uint8_t> reply) {
  for (; next < noise.size(); ++next) {
    Write(kind, noise[next].bytes);
    const std::chrono::milliseconds pause(noise[next].milliseconds);
    if (pause.count() > 0) {
      OnSameLinkAfter(kind, pause,
                      [this, kind, noise = std::move(noise), next, reply = std::move(reply)] {
                        SendAfterNoise(kind, noise, next + 1, reply);
                      });
      return;
    }
  }
  SendSplit(kind, reply);
}

void VirtualBoard::SendSplit(LinkKind kind, const std::vector<uint8_t>& bytes) {
  if (!split_ || bytes.size() < 2) {
    Write(kind, bytes);
    ReplySent(kind);
    return;
  }
  const auto half = bytes.begin() + static_cast<ptrdiff_t>(bytes.size() / 2);
  Write(kind, std::vector<uint8_t>(bytes.begin(), half));
  OnSameLinkAfter(kind, kSplitGap, [this, kind, rest = std::vector<uint8_t>(half, bytes.end())] {
    Write(kind, rest);
    ReplySent(kind);
  });
}

void VirtualBoard::ReplySent(LinkKind kind) {
  // Orderly, after the whole reply: the client reads it, then the end.
  if (hangUp_ && kind == LinkKind::kTcp) DropTcpClient(false);
}

void VirtualBoard::OnSameLinkAfter(LinkKind kind, std::chrono::milliseconds delay,
                                   std::function<void()> run) {
  const uint64_t generation = LinkOf(kind).generation;
  ++piecesInFlight_;
  After(delay, [this, kind, generation, run = std::move(run)] {
    --piecesInFlight_;
    if (LinkOf(kind).generation == generation) run();
  });
}

// Close on a frame ------------------------------------------------------------

bool VirtualBoard::ClosedInstead(LinkKind kind, const std::vector<uint8_t>& frame) {
  if (kind != LinkKind::kTcp || !BeginsWith(frame, closeOn_)) return false;
  // Once: the client's resend on its new link is answered.
  closeOn_.clear();
  DropTcpClient(closeOnReset_);
  return true;
}

bool VirtualBoard::BannerInstead(LinkKind kind, const std::vector<uint8_t>& frame) {
  if (!BeginsWith(frame, bannerOn_)) return false;
  // Once: the client's resend is answered. Its lines begin with 'E' and
  // other letters, as a real board's start-up report does.
  bannerOn_.clear();
  const std::string banner = "\r\nPinwright 1.2\r\nEthernet: 192.168.1.7\r\n";
  Write(kind, std::vector<uint8_t>(banner.begin(), banner.end()));
  return true;
}

bool VirtualBoard::AnsweredInstead(LinkKind kind, const std::vector<uint8_t>& frame) {
  if (!BeginsWith(frame, answerWithStart_)) return false;
  // Every time, the resend too: how often the client asks shows in the trace.
  Send(kind, answerWith_);
  return true;
}

// Heartbeat -----------------------------------------------------------------

void VirtualBoard::SetHeartbeat(bool on) {
  if (on == heartbeat_) return;
  heartbeat_ = on;
  ++heartbeatRun_;
  if (on) ScheduleHeartbeat();
}

void VirtualBoard::ScheduleHeartbeat() {
  After(kHeartbeatInterval, [this, run = heartbeatRun_] {
    if (run != heartbeatRun_) return;
    if (tcpClient_.valid()) Write(LinkKind::kTcp, kHeartbeat);
    if (pty_) Write(LinkKind::kSerial, kHeartbeat);
    ScheduleHeartbeat();
  });
}

// Trickle -------------------------------------------------------------------

bool VirtualBoard::TrickleInstead(LinkKind kind, const std::vector<uint8_t>& reply) {
  if (!trickle_ || kind != LinkKind::kTcp || reply.size() < 2 || reply[0] != kOpQuery ||
      reply[1] != kWifiName) {
    return false;
  }
  // Only bytes that cannot end the text or the line: the reply never ends.
  std::vector<uint8_t> letters;
  for (const char c : state_.wifiSsid) {
    if (c != '\0' && c != '\r' && c != '\n') letters.push_back(static_cast<uint8_t>(c));
  }
  if (letters.empty()) letters.push_back('x');
  std::vector<uint8_t> head{reply[0], reply[1]};
  for (size_t i = 0; i < kTrickleHead; ++i) head.push_back(letters[i % letters.size()]);
  ++trickleRun_;  // one trickle at a time: a new query ends the older one
  Write(kind, head);
  Drip(std::move(letters), kTrickleHead);
  return true;
}

void VirtualBoard::SetTrickle(bool on) {
  if (!on) ++trickleRun_;
  trickle_ = on;
}

void VirtualBoard::Drip(std::vector<uint8_t> letters, size_t next) {
  OnSameLinkAfter(LinkKind::kTcp, kDripInterval,
                  [this, run = trickleRun_, letters = std::move(letters), next]() mutable {
                    if (run != trickleRun_) return;
                    Write(LinkKind::kTcp, {letters[next % letters.size()]});
                    Drip(std::move(letters), next + 1);
                  });
}

// Unreachable ---------------------------------------------------------------

void VirtualBoard::SetUnreachable(bool on) {
  if (on == unreachable_) return;
  // Away or rebooting, the board has no listener: the switch applies when it
  // listens again.
  if (tcpListener_.valid()) {
    if (on) {
      DropTcpClient(false);
      tcpBlocked_.emplace(tcpListener_.get());
    } else if (tcpBlocked_) {
      std::vector<UniqueFd> clients = tcpBlocked_->Release();
      tcpBlocked_.reset();
      for (UniqueFd& client : clients) TakeTcpClient(std::move(client));
    }
  }
  unreachable_ = on;
}

}  // namespace pinwright::vboard
