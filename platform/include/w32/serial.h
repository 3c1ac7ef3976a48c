// Serial ports (kernel32 comm calls) over termios.
//
// CreateFile opens "\\.\COMn", "COMn" and tty paths ("/dev/ttyUSB0",
// "/dev/pts/3"); ReadFile and WriteFile follow the port's COMMTIMEOUTS with
// the Windows rules (README.md). A port opens exclusively: TIOCEXCL keeps
// other opens out and an flock on the device keeps a second open out, also
// within one process; a port in use gives ERROR_ACCESS_DENIED (5).
//
// COM numbers come from the ComPortMap setting: the file named by
// W32_COM_PORTS holds lines "COMn = device path [, friendly name]". Ports it
// does not name: /dev/ttyS<k> is COM<k+1>; USB serial ports (ttyUSB*,
// ttyACM*) take the free numbers from COM17 up, in name order.
#pragma once

#include <w32/fs.h>
#include <w32/types.h>

#include <string>
#include <vector>

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3

#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200

#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

#define MAXDWORD 0xFFFFFFFFu

struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "DCB layout");
using LPDCB = DCB*;

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

extern "C" {
W32API BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
W32API BOOL GetCommState(HANDLE port, LPDCB dcb);
// Rates of the termios table go through termios, other positive rates
// through the kernel's arbitrary-rate call; 0 is refused. A pty has no
// modem lines, so DTR control is skipped there.
W32API BOOL SetCommState(HANDLE port, LPDCB dcb);
W32API BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
W32API BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
W32API BOOL PurgeComm(HANDLE port, DWORD flags);
}

namespace w32 {
namespace serial {

// One COM port of the map.
struct ComPort {
  int number = 0;            // n of COMn
  std::string path;          // the device path
  std::wstring friendlyName; // from the setting, else "Communications Port (COMn)"
};

// The ports of the map whose device exists, by number.
W32API std::vector<ComPort> ListComPorts();
// The device path of COMn; false when no port has that number.
W32API bool ComPortPath(int number, std::string* path);
// n for "COMn", "COMn:", "\\.\COMn" (any case); 0 for other names.
W32API int ComNumberOf(std::wstring_view name);

}  // namespace serial
}  // namespace w32
