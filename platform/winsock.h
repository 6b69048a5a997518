// Winsock 1.1 as the score upload uses it, over POSIX sockets.
// The address records and byte-order helpers are the POSIX ones (Winsock took them from there),
// and so is socket. A SOCKET is its own type, so the calls below, and not the POSIX calls of the
// same names, are chosen for it: connect and send carry time-outs (plat_socket_set_timeout_ms, 5
// seconds unless changed) so that a dead server never freezes the game, and send never raises
// SIGPIPE on a closed connection. gethostbyname is this layer's too, bounded by the same
// time-out, so that a name server that never answers cannot freeze the game either.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/win32_types.h"

typedef uintptr_t SOCKET;
typedef unsigned long u_long;
typedef unsigned short u_short;
typedef struct sockaddr SOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN;
typedef struct hostent HOSTENT;

#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<uintptr_t>(0)))
#define SOCKET_ERROR (-1)

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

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
#define WSAEMSGSIZE 10040
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSAEOPNOTSUPP 10045

int WSAStartup(WORD version, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
// Winsock 1.1 blocking hooks do not exist here: no call is ever left blocking for another to
// cancel, so this reports WSAEINVAL ("no blocking call in progress") as Winsock does then.
int WSACancelBlockingCall();

// socket is the POSIX call itself: its -1 on failure converts to INVALID_SOCKET.
int connect(SOCKET s, const struct sockaddr* address, int length);
int send(SOCKET s, const char* data, int length, int flags);
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
int ioctlsocket(SOCKET s, long command, u_long* argument);
int closesocket(SOCKET s);

// The connect and send time-out of every socket created afterwards, and of every name lookup
// started afterwards, in milliseconds.
void plat_socket_set_timeout_ms(int milliseconds);

// Winsock's gethostbyname: an IPv4 lookup run on a worker thread and waited for at most the
// time-out (WSAETIMEDOUT then; the late answer is dropped). WSAHOST_NOT_FOUND when the name has
// no IPv4 address. The record, one address long, stays valid until the thread's next call. The
// POSIX call of the same name blocks as long as the name servers let it, so the name is taken
// over for every file that includes this header.
HOSTENT* plat_gethostbyname(const char* name);
#define gethostbyname plat_gethostbyname

// Test hook: the lookup the worker runs, 0 with the address or non-zero when the name is not
// found; null restores the system's lookup.
typedef int (*PlatNameResolver)(const char* name, struct in_addr* address);
void plat_set_name_resolver(PlatNameResolver resolver);
