// Serial ports on POSIX. A connectionID names a file in the port directory
// ($PINWRIGHT_PORT_DIR, else /dev), so "COM3" reaches a real device through a
// symlink there; an id holding '/' is a path of its own.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/board_codes.h"
#include "board/transport/os_transport.h"
#include "board/transport/poll_posix.h"

namespace pinwright {
namespace {

// A board that stops reading (a sketch that hangs, a pty nobody reads) must
// not hold the host's thread, and the board lock with it, for ever: what the
// port has not taken by then fails the write.
constexpr std::chrono::milliseconds kWriteBound{1000};

std::string PortPath(const std::string& connectionId) {
  if (connectionId.find('/') != std::string::npos) return connectionId;
  const char* dir = std::getenv("PINWRIGHT_PORT_DIR");
  return std::string(dir != nullptr ? dir : "/dev") + "/" + connectionId;
}

void Print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

int Fd(const Connection& connection) { return static_cast<int>(connection.serialHandle); }

// Closes the descriptor unless the open succeeds all the way.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

void MakeRaw(termios& settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IXANY);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
}

// A line whose other end has gone (a board's pty closed, a USB adapter
// pulled) holds nothing and never will: without this it would read as a
// board that has not answered yet.
bool HungUp(int port) {
  pollfd line{port, POLLIN, 0};
  int ready = -1;
  do {
    ready = ::poll(&line, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready < 0 || (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

int32_t OsTransport::SerialOpen(Connection& connection) {
  connection.serialHandle = kNoSerialHandle;
  const std::string path = PortPath(connection.connectionID);

  // A name must never reach a regular file, a FIFO or a directory: only a
  // character device is opened at all.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) Print("ERROR!!!");
    return kSerialOpenFailed;
  }
  if (!S_ISCHR(info.st_mode)) return kSerialOpenFailed;

  // O_NONBLOCK so that the open itself cannot wait for a carrier. It stays:
  // reads take only what is queued, and a write waits for room within its
  // bound on the clock, never in the kernel.
  FdGuard fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno != ENOENT) Print("ERROR!!!");
    return kSerialOpenFailed;
  }
  // Not a terminal: refused before a byte is written.
  if (!::isatty(fd.get())) return kSerialOpenFailed;

  // TIOCEXCL keeps others out, but root ignores it; the advisory lock also
  // holds against a second open by root, this process included.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    Print("ERROR!!!");
    return kSerialOpenFailed;
  }
  ::ioctl(fd.get(), TIOCEXCL);

  connection.serialHandle = fd.release();
  const int port = Fd(connection);

  termios settings{};
  if (::tcgetattr(port, &settings) != 0) {
    Print("failed to get current serial parameters");
    return kNoError;
  }
  MakeRaw(settings);
  ::cfsetispeed(&settings, B115200);
  ::cfsetospeed(&settings, B115200);
  if (::tcsetattr(port, TCSANOW, &settings) != 0) return kNoError;

  // A pty has no modem lines and refuses this; a real port raises DTR.
  int dtr = TIOCM_DTR;
  ::ioctl(port, TIOCMBIS, &dtr);

  ::tcflush(port, TCIOFLUSH);
  clock().Sleep(std::chrono::seconds(2));
  return kNoError;
}

int32_t OsTransport::SerialRead(const Connection& connection, uint8_t* buffer, uint32_t max,
                                uint32_t* received) {
  *received = 0;
  const int port = Fd(connection);
  int queued = 0;
  if (::ioctl(port, FIONREAD, &queued) != 0) return kReadFailed;
  const uint32_t wanted = static_cast<uint32_t>(queued) < max ? static_cast<uint32_t>(queued) : max;
  if (wanted == 0) return HungUp(port) ? kReadFailed : kNoCompleteReply;

  // Only what the driver already holds is asked for, so this never waits.
  ssize_t got = -1;
  do {
    got = ::read(port, buffer, wanted);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno == EAGAIN ? kNoCompleteReply : kReadFailed;

  *received = static_cast<uint32_t>(got);
  const bool complete = got >= 3 && buffer[got - 2] == 0x0D && buffer[got - 1] == 0x0A;
  return complete ? kNoError : kNoCompleteReply;
}

int32_t OsTransport::SerialWrite(const Connection& connection, const uint8_t* bytes,
                                 uint32_t count) {
  const int port = Fd(connection);
  const std::chrono::milliseconds start = clock().Now();
  uint32_t written = 0;
  while (written < count) {
    const ssize_t n = ::write(port, bytes + written, count - written);
    const int error = n < 0 ? errno : 0;
    if (n > 0) {
      written += static_cast<uint32_t>(n);
      continue;
    }
    if (error == EINTR) continue;
    const std::chrono::milliseconds left = kWriteBound - (clock().Now() - start);
    const int ready =
        error == EAGAIN && left.count() > 0 ? WaitForDescriptor(clock(), port, POLLOUT, left) : 0;
    if (ready <= 0) {
      // The rest of a failed command must never reach the board later, and
      // a close would wait (up to 30 s on a real port) for it to drain.
      ::tcflush(port, TCOFLUSH);
      return kSerialWriteFailed;
    }
  }
  return kNoError;
}

int32_t OsTransport::SerialClose(const Connection& connection) {
  if (connection.serialHandle == kNoSerialHandle) return kNoError;
  // A pty keeps its flags while the other end lives: let the next open in.
  ::ioctl(Fd(connection), TIOCNXCL);
  ::close(Fd(connection));
  return kNoError;
}

}  // namespace pinwright
