// The board's control channel: standard input and the optional control
// socket, one command a line, one answer a line.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "sockets.h"
#include "virtual_board.h"

namespace pinwright::vboard {
namespace {

// Splits what arrived into whole lines; the rest waits in `pending`.
std::vector<std::string> TakeLines(std::string& pending) {
  // Each complete line loses its '\n' and leaves `pending`; a '\r' before it stays in the line.
  // For example, "ab\ncd" yields {"ab"} and leaves "cd", and "\n\n" yields two empty lines.
  std::vector<std::string> lines;
  size_t newline;
  while ((newline = pending.find('\n')) != std::string::npos) {
    lines.push_back(pending.substr(0, newline));
    pending.erase(0, newline + 1);
  }
  return lines;
}

}  // namespace

// One read per poll wakeup. The answers go to standard output, one per line.
void VirtualBoard::OnStdinReadable() {
  char buffer[1024];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input, or a read error other than EINTR or EAGAIN, ends the board. Clearing
  // `stdinOpen_` also stops Run from polling standard input again.
  if (n <= 0) {
    // Whoever drives the board has gone: leave no port behind.
    stdinOpen_ = false;
    quit_ = true;
    return;
  }
  stdinPending_.append(buffer, static_cast<size_t>(n));
  for (const std::string& line : TakeLines(stdinPending_)) {
    for (const std::string& answer : Execute(line)) Print(answer);
    // After a quit, the lines already taken but not yet run are dropped, not executed.
    if (quit_) return;
  }
}

void VirtualBoard::OnControlListenerReadable() {
  UniqueFd client = AcceptConnection(controlListener_.get());
  // Each socket client keeps its own partial line, so commands from different clients never mix.
  if (client.valid()) controlClients_.push_back({std::move(client), {}});
}

void VirtualBoard::OnControlClientReadable(int fd) {
  // The client is looked up by descriptor at read time, and a descriptor no longer in the list is
  // ignored.
  const auto client = std::find_if(controlClients_.begin(), controlClients_.end(),
                                   [fd](const ControlClient& c) { return c.fd.get() == fd; });
  if (client == controlClients_.end()) return;
  char buffer[1024];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // Zero bytes, or an error other than EINTR, EAGAIN or EWOULDBLOCK, removes the client along with
  // its unfinished line.
  if (n <= 0) {
    controlClients_.erase(client);
    return;
  }
  client->pending.append(buffer, static_cast<size_t>(n));
  for (const std::string& line : TakeLines(client->pending)) {
    for (const std::string& answer : Execute(line)) {
      // Each answer is sent back on the same socket with its own '\n', so the client reads exactly
      // one line per answer.
      const std::string text = answer + "\n";
      ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    if (quit_) return;
  }
}

// A parse failure becomes a single "error: " line. A std::system_error while executing, for
// example when a port cannot be reopened, becomes an error answer instead of escaping into Run.
std::vector<std::string> VirtualBoard::Execute(std::string_view line) {
  const auto parsed = ParseControlCommand(line);
  if (const auto* error = std::get_if<std::string>(&parsed)) return {"error: " + *error};
  try {
    return Execute(std::get<ControlCommand>(parsed));
  } catch (const std::system_error& error) {
    return {std::string("error: ") + error.what()};
  }
}

std::vector<std::string> VirtualBoard::Execute(const ControlCommand& command) {
  using Kind = ControlCommand::Kind;
  switch (command.kind) {
    case Kind::kInput:
      state_.digitalLevels[static_cast<size_t>(command.pin)] = static_cast<uint8_t>(command.value);
      break;
    case Kind::kAnalog:
      // Analog slots are indexed from kFirstAnalogPin, so that pin maps to slot 0.
      state_.analogReadings[static_cast<size_t>(command.pin - kFirstAnalogPin)] =
          static_cast<uint16_t>(command.value);
      break;
    case Kind::kEeprom:
      // The bytes are written in order starting at `address`.
      std::copy(command.bytes.begin(), command.bytes.end(),
                state_.eeprom.begin() + static_cast<ptrdiff_t>(command.address));
      break;
    case Kind::kSilent:
      silent_ = command.on;
      break;
    case Kind::kWrongEcho:
      wrongEcho_ = command.on;
      break;
    case Kind::kWrongLine:
      wrongLine_ = command.on;
      break;
    case Kind::kSplit:
      split_ = command.on;
      break;
    case Kind::kLineEnd:
      tcpLineEnd_ = command.on;
      break;
    case Kind::kTail:
      tail_ = command.bytes;
      break;
    case Kind::kNoise:
    case Kind::kNoiseOnce:
      // A new noise setting replaces the old one, and `noiseOnce_` limits it to the next reply.
      noise_ = command.noise;
      noiseOnce_ = command.kind == Kind::kNoiseOnce;
      break;
    case Kind::kHeartbeat:
      SetHeartbeat(command.on);
      break;
    case Kind::kTrickle:
      SetTrickle(command.on);
      break;
    case Kind::kHangUp:
      hangUp_ = command.on;
      break;
    case Kind::kUnreachable:
      // The TCP check comes before any change, so an error answer leaves every setting as it was.
      if (!options_.tcpAddress) return {"error: the board has no TCP port"};
      SetUnreachable(command.on);
      break;
    case Kind::kTrace:
      trace_ = command.on;
      break;
    case Kind::kClose: {
      const bool anyLink = tcpClient_.valid() || pty_.has_value();
      if (!anyLink) return {"error: no link to close"};
      // Dropping the TCP client does nothing when there is none. A pty is replaced rather than
      // closed, so its port names never vanish.
      DropTcpClient(true);
      if (pty_) ReplaceSerial();
      break;
    }
    case Kind::kBannerOn:
      bannerOn_ = command.bytes;
      break;
    case Kind::kAnswerWith:
      answerWithStart_ = command.bytes;
      answerWith_ = command.reply;
      break;
    case Kind::kCloseOn:
      if (!options_.tcpAddress) return {"error: the board has no TCP port"};
      closeOn_ = command.bytes;
      closeOnReset_ = command.reset;
      break;
    case Kind::kAway:
      away_ = command.on;
      // Going away closes the links, and coming back reopens them unless a reboot is under way.
      UpdateLinks();
      break;
    case Kind::kState: {
      std::vector<std::string> lines = state_.Describe();
      // "ok" follows the state lines so that a reader knows where the answer ends.
      lines.push_back("ok");
      return lines;
    }
    case Kind::kQuit:
      // Run's loop ends after the current pass, and both readers stop running any further lines.
      quit_ = true;
      break;
  }
  return {"ok"};
}

}  // namespace pinwright::vboard
