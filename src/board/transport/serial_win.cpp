// Serial ports on Windows, through the Win32 communications interface.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "board/board_codes.h"
#include "board/transport/os_transport.h"

namespace pinwright {
namespace {

// The port status and error flags that every read and failed write refresh:
// one pair for all ports, as the board-work lock lets one call at a time
// come here.
COMSTAT commStatus{};
DWORD commErrors = 0;

// How long a write may take before it fails: the longest command takes a few
// milliseconds at 115200 baud.
constexpr DWORD kWriteBoundMs = 1000;

HANDLE Handle(const Connection& connection) {
  return reinterpret_cast<HANDLE>(connection.serialHandle);
}

void Print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// A handle that is no serial port is closed at once.
int32_t Refuse(Connection& connection) {
  CloseHandle(Handle(connection));
  connection.serialHandle = kNoSerialHandle;
  return kSerialOpenFailed;
}

}  // namespace

int32_t OsTransport::SerialOpen(Connection& connection) {
  connection.serialHandle = kNoSerialHandle;
  // A name is a port name, never a path: "\\.\" followed by a name with a
  // separator would reach a pipe or a share on another host, which would be
  // handed the user's credentials.
  if (connection.connectionID.find_first_of("\\/") != std::string::npos) {
    return kSerialOpenFailed;
  }
  // The prefix reaches ports above COM9 too. Whatever is opened may only
  // identify the user, never act as the user.
  const std::string path = "\\\\.\\" + connection.connectionID;
  HANDLE port =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  connection.serialHandle = reinterpret_cast<SerialHandle>(port);
  if (port == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) Print("ERROR!!!");
    return kSerialOpenFailed;
  }
  // Only devices count: a disk, a pipe or a remote file is refused. Some
  // USB-serial and virtual-port drivers report no type at all.
  const DWORD type = GetFileType(port);
  if (type != FILE_TYPE_CHAR && type != FILE_TYPE_UNKNOWN) return Refuse(connection);

  // Reads take only what is queued and return at once; a write that the
  // port does not take within the bound fails instead of holding the host.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = kWriteBoundMs;
  if (!SetCommTimeouts(port, &timeouts)) return Refuse(connection);

  DCB settings{};
  if (!GetCommState(port, &settings)) {
    Print("failed to get current serial parameters");
    return kNoError;
  }
  settings.BaudRate = CBR_115200;
  settings.fDtrControl = DTR_CONTROL_ENABLE;
  settings.ByteSize = 8;
  settings.Parity = NOPARITY;
  settings.StopBits = ONESTOPBIT;
  // Whatever the last program left: the board knows no flow control. With
  // CTS or DSR flow control a write can wait for ever, and XON/XOFF takes
  // the reply bytes 11 and 13 for flow control.
  settings.fBinary = TRUE;
  settings.fOutxCtsFlow = FALSE;
  settings.fOutxDsrFlow = FALSE;
  settings.fDsrSensitivity = FALSE;
  settings.fOutX = FALSE;
  settings.fInX = FALSE;
  settings.fNull = FALSE;
  settings.fAbortOnError = FALSE;
  // RTS keeps its level, as some boards reset on it; only its flow-control
  // duty ends, and the handshake holds it raised while there is room.
  if (settings.fRtsControl == RTS_CONTROL_HANDSHAKE) settings.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(port, &settings)) return kNoError;

  PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
  clock().Sleep(std::chrono::seconds(2));
  return kNoError;
}

int32_t OsTransport::SerialRead(const Connection& connection, uint8_t* buffer, uint32_t max,
                                uint32_t* received) {
  *received = 0;
  HANDLE port = Handle(connection);
  // Without timeouts a read of bytes that are not there waits for ever: a
  // status query that failed must not leave an older count in place.
  if (!ClearCommError(port, &commErrors, &commStatus)) commStatus.cbInQue = 0;
  const DWORD queued = commStatus.cbInQue;
  const DWORD wanted = queued < max ? queued : max;
  DWORD got = 0;
  if (!ReadFile(port, buffer, wanted, &got, nullptr)) {
    GetLastError();
    return kReadFailed;
  }
  *received = got;
  const bool complete = got >= 3 && buffer[got - 2] == 0x0D && buffer[got - 1] == 0x0A;
  return complete ? kNoError : kNoCompleteReply;
}

int32_t OsTransport::SerialWrite(const Connection& connection, const uint8_t* bytes,
                                 uint32_t count) {
  HANDLE port = Handle(connection);
  DWORD written = 0;
  // A write that timed out succeeds with fewer bytes written.
  if (!WriteFile(port, bytes, count, &written, nullptr) || written != count) {
    ClearCommError(port, &commErrors, &commStatus);
    return kSerialWriteFailed;
  }
  return kNoError;
}

int32_t OsTransport::SerialClose(const Connection& connection) {
  CloseHandle(Handle(connection));
  return kNoError;
}

}  // namespace pinwright
