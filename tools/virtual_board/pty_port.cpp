#include "pty_port.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <system_error>

namespace pinwright::vboard {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyPort::PtyPort() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (!master_.valid()) Fail("posix_openpt");
  if (::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) Fail("unlockpt");
  char name[128];
  if (::ptsname_r(master_.get(), name, sizeof name) != 0) Fail("ptsname_r");
  slavePath_ = name;
  slave_ = UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!slave_.valid()) Fail("open pty slave");

  // Bytes pass untouched both ways: no echo, no CR/LF translation.
  termios settings{};
  if (::tcgetattr(master_.get(), &settings) != 0) Fail("tcgetattr");
  ::cfmakeraw(&settings);
  ::cfsetispeed(&settings, B115200);
  ::cfsetospeed(&settings, B115200);
  if (::tcsetattr(master_.get(), TCSANOW, &settings) != 0) Fail("tcsetattr");
}

size_t PtyPort::UnreadByClient() const {
  int queued = 0;
  if (::ioctl(slave_.get(), FIONREAD, &queued) != 0 || queued < 0) return 0;
  return static_cast<size_t>(queued);
}

}  // namespace pinwright::vboard
