/*
 * Creates the pseudo-terminal, opens its slave end, and sets the line settings through the master.
 * Afterwards it reports how many written bytes still wait on the slave side and which line
 * settings a client left there. Any failure during construction throws through Fail.
 */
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
  // errno is read at the throw, so Fail must be called right after the failing call, before
  // anything else can change errno.
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyPort::PtyPort(bool stale) : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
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
  // The stale changes come after cfmakeraw, because cfmakeraw clears IXON and IXOFF and would undo
  // them. Their speed calls replace the 115200 set just above.
  if (stale) {
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    settings.c_cflag |= CSTOPB | CRTSCTS;
    settings.c_iflag |= IXON | IXOFF;
  }
  // On a Linux pty the master and slave share one termios, so a client opening the slave finds
  // these settings there.
  if (::tcsetattr(master_.get(), TCSANOW, &settings) != 0) Fail("tcsetattr");
}

size_t PtyPort::UnreadByClient() const {
  int queued = 0;
  // FIONREAD on the slave counts the bytes queued for reading there, which are the bytes the
  // master wrote. A failed call or a negative count reads as 0.
  if (::ioctl(slave_.get(), FIONREAD, &queued) != 0 || queued < 0) return 0;
  return static_cast<size_t>(queued);
}

std::string PtyPort::LineSettings() const {
  termios settings{};
  if (::tcgetattr(master_.get(), &settings) != 0) return "unknown";
  static const struct {
    speed_t code;
    const char* text;
  } kSpeeds[] = {{B1200, "1200"},     {B2400, "2400"},     {B4800, "4800"},    {B9600, "9600"},
                 {B19200, "19200"},   {B38400, "38400"},   {B57600, "57600"},  {B115200, "115200"},
                 {B230400, "230400"}, {B460800, "460800"}, {B921600, "921600"}};
  // Only the output speed is reported. A code missing from the table shows as "speed code N".
  const speed_t speed = ::cfgetospeed(&settings);
  std::string text = "speed code " + std::to_string(speed);
  for (const auto& known : kSpeeds) {
    if (known.code == speed) text = known.text;
  }
  switch (settings.c_cflag & CSIZE) {
    case CS5:
      text += " 5";
      break;
    case CS6:
      text += " 6";
      break;
    case CS7:
      text += " 7";
      break;
    default:
      text += " 8";
      break;
  }
  // For example, 9600 with CS8, CSTOPB, CRTSCTS and IXON reads back as "9600 8N2 flow
  // rts/cts,xon/xoff out".
  text += (settings.c_cflag & PARENB) == 0 ? 'N' : (settings.c_cflag & PARODD) != 0 ? 'O' : 'E';
  text += (settings.c_cflag & CSTOPB) != 0 ? '2' : '1';

  std::string flow;
  const auto add = [&flow](const char* kind) {
    flow += (flow.empty() ? "" : ",") + std::string(kind);
  };
  if ((settings.c_cflag & CRTSCTS) != 0) add("rts/cts");
  if ((settings.c_iflag & IXON) != 0) add("xon/xoff out");
  if ((settings.c_iflag & IXOFF) != 0) add("xon/xoff in");
  return text + " flow " + (flow.empty() ? "none" : flow);
}

}  // namespace pinwright::vboard
