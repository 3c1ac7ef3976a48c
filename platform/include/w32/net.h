// Winsock names of the platform layer, over the host's BSD sockets.
//
// A SOCKET is the host descriptor held in an unsigned pointer-sized value,
// as Winsock hands it out. The Winsock-only calls (WSAStartup, WSACleanup,
// WSAGetLastError, closesocket, ioctlsocket) are plain exports. The calls that
// Winsock shares by name with BSD sockets come in two forms:
//   - the host's own (::socket, ::connect, ::send ...), with their BSD
//     meaning: select() takes the highest descriptor + 1, SO_RCVTIMEO takes
//     a struct timeval;
//   - w32::winsock::socket, connect, send, recv, select, setsockopt ... with
//     the Winsock meaning: SOCKET arguments, int lengths, select() ignoring
//     its first argument, time-outs in DWORD milliseconds, a receive that
//     times out failing with WSAETIMEDOUT, and every failure recorded for
//     WSAGetLastError. They never raise SIGPIPE.
// WSAGetLastError maps errno, so it also answers for the host's calls.
//
// HTTP clients: <w32/winhttp.h> and <w32/wininet.h> (include one of them per
// source file, as on Windows).
#pragma once

#include <w32/types.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>

using SOCKET = UINT_PTR;
using u_long = unsigned long;
using u_short = unsigned short;

#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;

// Winsock error numbers.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSASYSCALLFAILURE 10107

extern "C" {
// Counts starts and clean-ups per process; 2.2 is the highest version.
W32API int WSAStartup(WORD versionRequested, LPWSADATA data);
W32API int WSACleanup();
W32API int WSAGetLastError();
W32API void WSASetLastError(int error);
W32API int closesocket(SOCKET s);
// FIONBIO (non-zero: non-blocking) and FIONREAD (bytes waiting).
W32API int ioctlsocket(SOCKET s, long cmd, u_long* argp);
}

namespace w32 {
namespace winsock {

// Winsock-shaped calls; each fails with SOCKET_ERROR (INVALID_SOCKET for
// socket/accept) and a WSA number for WSAGetLastError. Before WSAStartup
// they fail with WSANOTINITIALISED, as on Windows.
W32API SOCKET socket(int af, int type, int protocol);
W32API int connect(SOCKET s, const sockaddr* name, int nameLength);
W32API int bind(SOCKET s, const sockaddr* name, int nameLength);
W32API int listen(SOCKET s, int backlog);
W32API SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
W32API int send(SOCKET s, const char* buffer, int length, int flags);
W32API int recv(SOCKET s, char* buffer, int length, int flags);
W32API int shutdown(SOCKET s, int how);
// SO_RCVTIMEO and SO_SNDTIMEO take a DWORD of milliseconds (0: none).
W32API int setsockopt(SOCKET s, int level, int name, const char* value, int length);
W32API int getsockopt(SOCKET s, int level, int name, char* value, int* length);
// The first argument is ignored; the descriptors in the sets decide.
W32API int select(int ignored, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet,
                  const timeval* timeout);
W32API int getsockname(SOCKET s, sockaddr* name, int* nameLength);

}  // namespace winsock
}  // namespace w32
