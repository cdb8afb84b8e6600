#include "virtual_board.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "frame_layout.h"
#include "hex_text.h"
#include "responder.h"
#include "sockets.h"

namespace pinwright::vboard {
namespace {

// The display write, whose reply repeats the line written.
constexpr uint8_t kWriteDisplay = 0x04;
// A rebooting board waits until the client has read the echo before it
// drops the port (a pty drops unread bytes when it closes), but no longer
// than the limit. The kernel hands bytes written to a pty on to the other
// side a moment later, so an empty queue right after the write proves
// nothing: the minimum covers that moment.
constexpr std::chrono::milliseconds kRebootDrainMinimum{50};
constexpr std::chrono::milliseconds kRebootDrainLimit{1000};
constexpr std::chrono::milliseconds kRebootDrainCheck{10};

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

UniqueFd SignalDescriptor() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "sigprocmask");
  }
  UniqueFd fd(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd.valid()) throw std::system_error(errno, std::generic_category(), "signalfd");
  return fd;
}

}  // namespace

VirtualBoard::VirtualBoard(Options options)
    : options_(std::move(options)), signals_(SignalDescriptor()) {
  ::signal(SIGPIPE, SIG_IGN);
  state_.firmwareVersion = options_.firmwareVersion;
  state_.stepperEnabled = options_.stepperEnabled;
  tcpLineEnd_ = !options_.tcpNoLineEnd;
  if (!options_.noise.empty()) {
    noise_.push_back({options_.noise, static_cast<int>(options_.noiseGap.count())});
  }
  hangUp_ = options_.hangUp;
  unreachable_ = options_.unreachable;
  if (options_.controlSocket) controlListener_ = ListenUnix(*options_.controlSocket);
  UpdateLinks();
  if (options_.restartOnLineSet) WatchLine();
  SetHeartbeat(options_.heartbeat);
  trickle_ = options_.trickle;
}

VirtualBoard::~VirtualBoard() {
  if (controlListener_.valid()) ::unlink(options_.controlSocket->c_str());
}

int VirtualBoard::Run() {
  Print("ready");
  // "ready" is the first line; the ports opening before it are no event.
  trace_ = options_.trace;
  while (!quit_) {
    enum class Source {
      kSignals,
      kStdin,
      kControlListener,
      kControlClient,
      kPty,
      kTcpListener,
      kTcpClient
    };
    std::vector<pollfd> fds;
    std::vector<Source> sources;
    auto watch = [&](int fd, Source source) {
      fds.push_back({fd, POLLIN, 0});
      sources.push_back(source);
    };
    watch(signals_.get(), Source::kSignals);
    if (stdinOpen_) watch(STDIN_FILENO, Source::kStdin);
    if (controlListener_.valid()) watch(controlListener_.get(), Source::kControlListener);
    for (const auto& client : controlClients_) watch(client.fd.get(), Source::kControlClient);
    if (pty_) watch(pty_->master(), Source::kPty);
    if (tcpListener_.valid() && !tcpBlocked_) watch(tcpListener_.get(), Source::kTcpListener);
    if (tcpClient_.valid()) watch(tcpClient_.get(), Source::kTcpClient);

    if (::poll(fds.data(), fds.size(), PollTimeout()) < 0 && errno != EINTR) {
      Complain(std::string("poll: ") + std::strerror(errno));
      return 1;
    }
    for (size_t i = 0; i < fds.size() && !quit_; ++i) {
      if (fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      // Each handler may drop or replace descriptors: only a descriptor
      // that is still the one polled is served.
      switch (sources[i]) {
        case Source::kSignals:
          quit_ = true;
          break;
        case Source::kStdin:
          OnStdinReadable();
          break;
        case Source::kControlListener:
          OnControlListenerReadable();
          break;
        case Source::kControlClient:
          OnControlClientReadable(fd);
          break;
        case Source::kPty:
          if (pty_ && pty_->master() == fd) OnSerialReadable();
          break;
        case Source::kTcpListener:
          if (tcpListener_.get() == fd) OnTcpListenerReadable();
          break;
        case Source::kTcpClient:
          if (tcpClient_.get() == fd) OnTcpClientReadable();
          break;
      }
    }
    RunDueTimers();
  }
  return 0;
}

// Links -------------------------------------------------------------------

void VirtualBoard::UpdateLinks() {
  const bool present = !away_ && !rebooting_;
  if (options_.serialName) {
    if (present && !pty_) OpenSerial();
    if (!present && pty_) CloseSerial();
  }
  if (options_.tcpAddress) {
    if (present && !tcpListener_.valid()) OpenTcp();
    if (!present && tcpListener_.valid()) CloseTcp();
  }
}

std::vector<ScopedSymlink> VirtualBoard::LinkPortNames(const std::string& target) const {
  std::vector<ScopedSymlink> names;
  names.emplace_back(options_.portDir + "/" + *options_.serialName, target);
  if (options_.wineDosDevices) {
    // Wine finds COM3 as the link "com3" in the prefix's dosdevices.
    names.emplace_back(*options_.wineDosDevices + "/" + Lowered(*options_.serialName), target);
  }
  return names;
}

void VirtualBoard::OpenSerial() {
  PtyPort pty(options_.staleLine);
  portNames_ = LinkPortNames(pty.slavePath());
  pty_.emplace(std::move(pty));
  PortCreated();
  Trace("link open");
}

void VirtualBoard::CloseSerial() {
  portNames_.clear();
  pty_.reset();
  Forget(LinkKind::kSerial);
  Trace("link closed");
}

void VirtualBoard::ReplaceSerial() {
  // The names move to the new pty before the old one goes, so the port
  // never vanishes; the old links see they are no longer theirs.
  PtyPort fresh(options_.staleLine);
  std::vector<ScopedSymlink> names = LinkPortNames(fresh.slavePath());
  pty_.reset();
  Forget(LinkKind::kSerial);
  Trace("link closed");
  portNames_ = std::move(names);
  pty_.emplace(std::move(fresh));
  PortCreated();
  Trace("link open");
}

void VirtualBoard::OpenTcp() {
  tcpListener_ = ListenTcp(*options_.tcpAddress, options_.tcpPort);
  if (unreachable_) tcpBlocked_.emplace(tcpListener_.get());
}

void VirtualBoard::CloseTcp() {
  // The listener goes first: a client that sees its connection end must
  // find nothing listening.
  tcpBlocked_.reset();
  tcpListener_.Reset();
  DropTcpClient(false);
}

void VirtualBoard::DropTcpClient(bool reset) {
  if (!tcpClient_.valid()) return;
  if (reset) {
    CloseWithReset(tcpClient_);
  } else {
    CloseGracefully(tcpClient_);
  }
  Forget(LinkKind::kTcp);
  Trace("link closed");
}

void VirtualBoard::Forget(LinkKind kind) {
  Link& link = LinkOf(kind);
  link.reader.Clear();
  ++link.generation;
  if (kind == LinkKind::kSerial) lineReported_.clear();
}

// Bytes in and out -------------------------------------------------------------

void VirtualBoard::OnSerialReadable() {
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pty_->master(), buffer, sizeof buffer);
    if (n > 0) {
      OnBytes(LinkKind::kSerial, buffer, static_cast<size_t>(n));
      if (!pty_) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

void VirtualBoard::OnTcpListenerReadable() {
  UniqueFd client = AcceptConnection(tcpListener_.get());
  if (client.valid()) TakeTcpClient(std::move(client));
}

void VirtualBoard::TakeTcpClient(UniqueFd client) {
  // A small board has few sockets: the newcomer takes the place.
  DropTcpClient(false);
  tcpClient_ = std::move(client);
  Trace("link open");
}

void VirtualBoard::OnTcpClientReadable() {
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(tcpClient_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      OnBytes(LinkKind::kTcp, buffer, static_cast<size_t>(n));
      if (!tcpClient_.valid()) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    DropTcpClient(false);  // the client closed, or the connection failed
    return;
  }
}

void VirtualBoard::OnBytes(LinkKind kind, const uint8_t* data, size_t size) {
  Link& link = LinkOf(kind);
  const uint64_t generation = link.generation;
  link.reader.Feed(data, size);
  while (auto frame = link.reader.Next()) {
    OnFrame(kind, *frame);
    if (LinkOf(kind).generation != generation) return;
  }
}

void VirtualBoard::OnFrame(LinkKind kind, const std::vector<uint8_t>& frame) {
  Trace("<- " + HexBytes(frame));
  // The client has set the line up by the time it sends: the settings it
  // left are reported with its first frame, and again when they change.
  if (kind == LinkKind::kSerial && pty_) {
    const std::string line = "line " + pty_->LineSettings();
    if (line != lineReported_) Trace(line);
    lineReported_ = line;
  }
  // A silent board hears and does nothing; a rebooting one is going down.
  if (silent_ || rebootDraining_) return;
  if (ClosedInstead(kind, frame) || BannerInstead(kind, frame)) return;
  if (kind == LinkKind::kSerial && IgnoredWhileStarting()) return;
  if (AnsweredInstead(kind, frame)) return;
  Reply reply = Respond(frame, state_);
  if (TrickleInstead(kind, reply.bytes)) return;
  // Line 1 for 2 and 2 for 1, in a reply of full length.
  if (wrongLine_ && reply.bytes[0] == kOpWrite && reply.bytes[1] == kWriteDisplay) {
    reply.bytes[2] ^= 0x03;
  }
  if (wrongEcho_) reply.bytes[1] ^= 0xFF;
  // An applied set is answered with its echo: opcode, code, value, CR LF.
  if (options_.corruptSetEcho && reply.bytes[0] == kOpSet && reply.bytes.size() > 4) {
    reply.bytes[reply.bytes.size() - 3] ^= 0x01;
  }
  Send(kind, std::move(reply.bytes));
  if (reply.reboot) BeginReboot();
}

void VirtualBoard::Write(LinkKind kind, const std::vector<uint8_t>& bytes) {
  Trace("-> " + HexBytes(bytes));
  size_t written = 0;
  if (kind == LinkKind::kSerial) {
    if (!pty_) return;
    // A client that never reads fills the pty; what does not fit is lost,
    // as on a serial line with nobody listening.
    while (written < bytes.size()) {
      const ssize_t n = ::write(pty_->master(), bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      written += static_cast<size_t>(n);
    }
    return;
  }
  while (tcpClient_.valid() && written < bytes.size()) {
    const ssize_t n =
        ::send(tcpClient_.get(), bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      DropTcpClient(true);
      return;
    }
    written += static_cast<size_t>(n);
  }
}

// Reboot ---------------------------------------------------------------------

void VirtualBoard::BeginReboot() {
  rebootDraining_ = true;
  drainStart_ = Clock::now();
  After(std::chrono::milliseconds(0), [this] { CheckRebootDrained(); });
}

void VirtualBoard::CheckRebootDrained() {
  const auto waited = Clock::now() - drainStart_;
  const bool echoRead = !pty_ || pty_->UnreadByClient() == 0;
  if ((waited >= kRebootDrainMinimum && piecesInFlight_ == 0 && echoRead) ||
      waited >= kRebootDrainLimit) {
    FinishReboot();
  } else {
    After(kRebootDrainCheck, [this] { CheckRebootDrained(); });
  }
}

void VirtualBoard::FinishReboot() {
  rebootDraining_ = false;
  Trace("reboot");
  rebooting_ = true;
  UpdateLinks();
  if (options_.stayAwayAfterReboot) {
    rebooting_ = false;
    away_ = true;
    return;
  }
  After(options_.rebootDelay, [this] {
    rebooting_ = false;
    try {
      UpdateLinks();
    } catch (const std::system_error& error) {
      Complain(std::string("cannot come back after the reboot: ") + error.what());
    }
  });
}

// Timers and output ----------------------------------------------------------

void VirtualBoard::After(std::chrono::milliseconds delay, std::function<void()> run) {
  timers_.push_back({Clock::now() + delay, std::move(run)});
}

void VirtualBoard::RunDueTimers() {
  for (;;) {
    const auto next =
        std::min_element(timers_.begin(), timers_.end(),
                         [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (next == timers_.end() || next->due > Clock::now()) return;
    const std::function<void()> run = std::move(next->run);
    timers_.erase(next);
    run();
  }
}

int VirtualBoard::PollTimeout() const {
  if (timers_.empty()) return -1;
  const auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next->due - Clock::now()).count();
  return static_cast<int>(std::max<decltype(wait)>(wait, 0));
}

void VirtualBoard::Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void VirtualBoard::Trace(const std::string& line) {
  if (trace_) Print(line);
}

void VirtualBoard::Complain(const std::string& line) {
  std::fprintf(stderr, "virtual-board: %s\n", line.c_str());
}

}  // namespace pinwright::vboard
