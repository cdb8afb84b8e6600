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
// one pair for all ports, as only the host's thread comes here.
COMSTAT commStatus{};
DWORD commErrors = 0;

HANDLE Handle(const Connection& connection) {
  return reinterpret_cast<HANDLE>(connection.serialHandle);
}

void Print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace

int32_t OsTransport::SerialOpen(Connection& connection) {
  // The prefix reaches ports above COM9 too.
  const std::string path = "\\\\.\\" + connection.connectionID;
  HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  connection.serialHandle = reinterpret_cast<SerialHandle>(port);
  if (port == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) Print("ERROR!!!");
    return kSerialOpenFailed;
  }
  // A name must never reach a file or a pipe: only character devices count.
  if (GetFileType(port) != FILE_TYPE_CHAR) {
    CloseHandle(port);
    connection.serialHandle = kNoSerialHandle;
    return kSerialOpenFailed;
  }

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
  if (!WriteFile(port, bytes, count, &written, nullptr)) {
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
