// The board as a program: its ports, its control channel and one poll()
// loop that ties them to the protocol.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accept_queue.h"
#include "board_state.h"
#include "control_command.h"
#include "frame_reader.h"
#include "options.h"
#include "pty_port.h"
#include "scoped_symlink.h"
#include "start_up.h"
#include "unique_fd.h"

namespace pinwright::vboard {

class VirtualBoard {
 public:
  // Brings the ports up; throws std::system_error when one cannot be made.
  explicit VirtualBoard(Options options);
  ~VirtualBoard();
  VirtualBoard(const VirtualBoard&) = delete;
  VirtualBoard& operator=(const VirtualBoard&) = delete;

  // Prints "ready" and serves until quit, SIGINT, SIGTERM or the end of
  // standard input. Returns the exit status.
  int Run();

 private:
  using Clock = std::chrono::steady_clock;
  enum class LinkKind { kSerial, kTcp };

  // What arrived on one link, and a number that changes whenever the link
  // is dropped, so that a reply still due for the old link is not sent to
  // the new one.
  struct Link {
    FrameReader reader;
    uint64_t generation = 0;
  };
  struct Timer {
    Clock::time_point due;
    std::function<void()> run;
  };
  struct ControlClient {
    UniqueFd fd;
    std::string pending;
  };

  void UpdateLinks();
  void OpenSerial();
  void CloseSerial();
  void ReplaceSerial();
  std::vector<ScopedSymlink> LinkPortNames(const std::string& target) const;
  void OpenTcp();
  void CloseTcp();
  void DropTcpClient(bool reset);
  Link& LinkOf(LinkKind kind) { return kind == LinkKind::kSerial ? serial_ : tcp_; }
  void Forget(LinkKind kind);

  void OnSerialReadable();
  void OnTcpListenerReadable();
  void OnTcpClientReadable();
  void TakeTcpClient(UniqueFd client);
  void OnBytes(LinkKind kind, const uint8_t* data, size_t size);
  void OnFrame(LinkKind kind, const std::vector<uint8_t>& frame);
  void Write(LinkKind kind, const std::vector<uint8_t>& bytes);

  // The way out of a reply, through the fault modes that shape it.
  void Send(LinkKind kind, std::vector<uint8_t> bytes);
  // The noise from its piece `next` on, each piece then its pause, and then
  // `reply`. The pieces are the noise as it was when the reply was due.
  void SendAfterNoise(LinkKind kind, std::vector<TimedPiece> noise, size_t next,
                      std::vector<uint8_t> reply);
  void SendSplit(LinkKind kind, const std::vector<uint8_t>& bytes);
  void ReplySent(LinkKind kind);
  // `run` after `delay`, unless the link has been dropped meanwhile; a reboot
  // waits for it.
  void OnSameLinkAfter(LinkKind kind, std::chrono::milliseconds delay, std::function<void()> run);
  void SetHeartbeat(bool on);
  void ScheduleHeartbeat();
  // True when the trickle takes the place of `reply`, and has begun.
  bool TrickleInstead(LinkKind kind, const std::vector<uint8_t>& reply);
  void SetTrickle(bool on);
  void Drip(std::vector<uint8_t> letters, size_t next);
  void SetUnreachable(bool on);
  // True when `frame` is the one the board was told to close the link on
  // instead of answering; the link is closed then.
  bool ClosedInstead(LinkKind kind, const std::vector<uint8_t>& frame);
  // True when `frame` is the one the board was told to restart on instead
  // of answering; its boot banner has gone out then.
  bool BannerInstead(LinkKind kind, const std::vector<uint8_t>& frame);
  // True when `frame` is one the board was told to answer with chosen
  // bytes; they have been sent then.
  bool AnsweredInstead(LinkKind kind, const std::vector<uint8_t>& frame);

  // The start-up of a board that the client's line setting restarts.
  void PortCreated();
  void RestartIfLineSet();
  void WatchLine();
  bool IgnoredWhileStarting();

  void BeginReboot();
  void CheckRebootDrained();
  void FinishReboot();

  void OnStdinReadable();
  void OnControlListenerReadable();
  void OnControlClientReadable(int fd);
  std::vector<std::string> Execute(std::string_view line);
  std::vector<std::string> Execute(const ControlCommand& command);

  void After(std::chrono::milliseconds delay, std::function<void()> run);
  void RunDueTimers();
  int PollTimeout() const;
  void Print(const std::string& line);
  void Trace(const std::string& line);
  void Complain(const std::string& line);

  Options options_;
  BoardState state_;
  bool trace_ = false;
  bool silent_ = false;
  bool wrongEcho_ = false;
  bool wrongLine_ = false;
  bool split_ = false;
  bool tcpLineEnd_ = true;
  std::vector<TimedPiece> noise_;  // before every reply, or the next one only
  bool noiseOnce_ = false;
  // Inside every reply, before its closing CR LF.
  std::vector<uint8_t> tail_;
  bool heartbeat_ = false;
  uint64_t heartbeatRun_ = 0;  // changes when a switch ends the beats due
  bool trickle_ = false;
  uint64_t trickleRun_ = 0;  // changes when a switch or a new trickle ends the drips due
  bool hangUp_ = false;
  std::vector<uint8_t> bannerOn_;         // the start of the frame to restart on; none: off
  std::vector<uint8_t> closeOn_;          // the start of the frame to close on; none: off
  std::vector<uint8_t> answerWithStart_;  // the start of the frames answered so; none: off
  std::vector<uint8_t> answerWith_;       // what they are answered with
  bool closeOnReset_ = false;
  bool unreachable_ = false;
  bool away_ = false;
  bool rebooting_ = false;
  bool rebootDraining_ = false;
  bool quit_ = false;
  Clock::time_point drainStart_{};
  size_t piecesInFlight_ = 0;

  StartUp startUp_;
  std::optional<PtyPort> pty_;
  std::string lineReported_;  // the pty's line settings as last traced
  std::vector<ScopedSymlink> portNames_;
  UniqueFd tcpListener_;
  std::optional<BlockedAcceptQueue> tcpBlocked_;  // while unreachable; needs tcpListener_
  UniqueFd tcpClient_;
  Link serial_;
  Link tcp_;

  UniqueFd signals_;
  bool stdinOpen_ = true;
  std::string stdinPending_;
  UniqueFd controlListener_;
  std::vector<ControlClient> controlClients_;
  std::vector<Timer> timers_;
};

}  // namespace pinwright::vboard
