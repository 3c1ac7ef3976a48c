// The comm calls of kernel32, and serial ports in CreateFile.
#include "serial/serial_port.h"

#include <w32/error.h>
#include <w32/serial.h>
#include <w32/unicode.h>

namespace w32 {
namespace serial {
namespace {

// Resolves the name to a tty path: COM3 goes through the port map, a /dev/ path bypasses it. The
// access, sharing and flag arguments are ignored, because SerialPort::Open opens for reading and
// writing and exclusively in any case.
DWORD OpenSerial(std::wstring_view name, DWORD, DWORD, DWORD, std::shared_ptr<IoObject>* object) {
  std::string path;
  if (int n = ComNumberOf(name)) {
    if (!ComPortPath(n, &path)) return ERROR_FILE_NOT_FOUND;
  } else if (name.substr(0, 5) == L"/dev/") {  // CreateFile passes only tty paths here
    path = WideToUtf8(name);
  } else {
    return ERROR_FILE_NOT_FOUND;
  }
  return SerialPort::Open(path, object);
}

struct Registration {
  // Runs during static initialisation, so no set-up call is needed.
  Registration() { RegisterDeviceOpener(OpenSerial); }
} g_registration;

// Sets the last error itself when the handle is no serial port, so callers just return FALSE on
// null. The shared pointer keeps the object alive for the call even if another thread closes the
// handle meanwhile.
std::shared_ptr<SerialPort> PortOf(HANDLE h) {
  auto port = LookupHandleAs<SerialPort>(h);
  if (!port) SetLastError(ERROR_INVALID_HANDLE);
  return port;
}

// Turns a Win32 code into the BOOL convention; success leaves the last error untouched.
BOOL Done(DWORD err) {
  if (err == ERROR_SUCCESS) return TRUE;
  SetLastError(err);
  return FALSE;
}

}  // namespace
}  // namespace serial
}  // namespace w32

using w32::serial::Done;
using w32::serial::PortOf;

extern "C" {

BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue) {
  auto p = PortOf(port);
  return p ? Done(p->SetQueues(inQueue, outQueue)) : FALSE;
}

BOOL GetCommState(HANDLE port, LPDCB dcb) {
  auto p = PortOf(port);
  if (!p) return FALSE;
  // Checked after the handle, so a bad handle with a null pointer reports the handle.
  if (!dcb) return Done(ERROR_INVALID_PARAMETER);
  return Done(p->GetState(dcb));
}

BOOL SetCommState(HANDLE port, LPDCB dcb) {
  auto p = PortOf(port);
  if (!p) return FALSE;
  if (!dcb) return Done(ERROR_INVALID_PARAMETER);
  return Done(p->SetState(*dcb));
}

BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts) {
  auto p = PortOf(port);
  if (!p) return FALSE;
  if (!timeouts) return Done(ERROR_INVALID_PARAMETER);
  *timeouts = p->timeouts();
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts) {
  auto p = PortOf(port);
  if (!p) return FALSE;
  if (!timeouts) return Done(ERROR_INVALID_PARAMETER);
  // A Read or Write already under way keeps the time-outs it started with.
  p->SetTimeouts(*timeouts);
  return TRUE;
}

BOOL PurgeComm(HANDLE port, DWORD flags) {
  auto p = PortOf(port);
  return p ? Done(p->Purge(flags)) : FALSE;
}

}  // extern "C"
