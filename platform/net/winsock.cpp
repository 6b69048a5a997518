// Winsock 1.1 over POSIX sockets, with time-outs and without SIGPIPE.
#include "platform/winsock.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Carries Winsock calls out with POSIX ones and turns errno values into WSA codes, kept per thread
// for WSAGetLastError. WSAStartup raises a process-wide count of users, and the socket and lookup
// calls fail with WSANOTINITIALISED while it is zero. One time-out, plat_socket_timeout_ms, limits
// connects on blocking sockets, the sends that follow them and name lookups. A blocking connect is
// run as a non-blocking one plus a poll, and a lookup runs on a worker thread that the caller can
// stop waiting for.
thread_local int plat_wsa_error = 0;
std::atomic<int> plat_wsa_users{0};
std::atomic<int> plat_socket_timeout_ms{5000};

// Some errno values share a code: EPIPE reads as a reset connection and EBADF as not a socket. A
// value outside the list becomes WSAEINVAL.
int plat_wsa_from_errno(int error) {
  switch (error) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    case EAGAIN: return WSAETIMEDOUT;  // a send that ran past its time-out
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

// Takes an errno value, not a WSA code; code that already has a WSA code sets plat_wsa_error
// directly.
int plat_socket_failed(int error) {
  plat_wsa_error = plat_wsa_from_errno(error);
  return SOCKET_ERROR;
}

bool plat_started() {
  if (plat_wsa_users.load() > 0) return true;
  plat_wsa_error = WSANOTINITIALISED;
  return false;
}

// The descriptor of a socket, or -1 when the value cannot be one.
int plat_descriptor(SOCKET s) {
  // A value above INT32_MAX does not fit an int, and the cast could turn it into the number of
  // some other descriptor.
  if (s == INVALID_SOCKET || s > static_cast<SOCKET>(INT32_MAX)) return -1;
  return static_cast<int>(s);
}

bool plat_is_nonblocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

void plat_set_nonblocking(int fd, bool on) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

// Waits for a non-blocking connect to finish within the time-out; 0 or an errno value.
int plat_finish_connect(int fd, int timeout_ms) {
  pollfd wait_for = {fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&wait_for, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int error = 0;
  socklen_t length = sizeof error;
  // A refused connect ends the poll too, so readiness is not success. The outcome is in SO_ERROR,
  // which is 0 once connected.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

int WSAStartup(WORD version, LPWSADATA data) {
  if (!data) return WSAEFAULT;
  // The major version is in the low byte, the minor in the high byte. 1.0 is refused; 2.2 is
  // accepted, but the answer below is still 1.1. Errors are returned directly and do not raise the
  // user count.
  if (LOBYTE(version) < 1 || (LOBYTE(version) == 1 && HIBYTE(version) < 1)) {
    return WSAVERNOTSUPPORTED;
  }
  std::memset(data, 0, sizeof *data);
  data->wVersion = MAKEWORD(1, 1);
  data->wHighVersion = MAKEWORD(1, 1);
  std::strcpy(data->szDescription, "Velloran sockets over POSIX");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = 1024;
  data->iMaxUdpDg = 65467;
  plat_wsa_users.fetch_add(1);
  return 0;
}

int WSACleanup() {
  int users = plat_wsa_users.load();
  // A failed exchange reloads users, so the loop retries with the fresh count. It stops at zero,
  // so surplus calls cannot make the count negative.
  while (users > 0 && !plat_wsa_users.compare_exchange_weak(users, users - 1)) {
  }
  if (users <= 0) {
    plat_wsa_error = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  return 0;
}

int WSAGetLastError() { return plat_wsa_error; }
void WSASetLastError(int error) { plat_wsa_error = error; }

// Fails even when the library is started, as nothing here can interrupt a blocking call.
int WSACancelBlockingCall() {
  if (!plat_started()) return SOCKET_ERROR;
  plat_wsa_error = WSAEINVAL;
  return SOCKET_ERROR;
}

// Connects within the time-out if the socket is blocking. On a non-blocking socket it does not
// wait: it reports WSAEWOULDBLOCK and leaves the connect under way.
int connect(SOCKET s, const struct sockaddr* address, int length) {
  if (!plat_started()) return SOCKET_ERROR;
  int fd = plat_descriptor(s);
  if (fd < 0 || length < 0) return plat_socket_failed(fd < 0 ? ENOTSOCK : EINVAL);
  int timeout_ms = plat_socket_timeout_ms.load();
  // The limit stays on the socket and is what bounds later sends, so a time-out changed afterwards
  // does not reach sockets already connected. 2500 ms becomes 2 s and 500000 microseconds.
  timeval send_limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
  bool caller_nonblocking = plat_is_nonblocking(fd);
  if (!caller_nonblocking) plat_set_nonblocking(fd, true);
  int error = 0;
  // The int descriptor and the socklen_t cast select the system's connect rather than this
  // overload, which takes a SOCKET and an int.
  if (::connect(fd, address, static_cast<socklen_t>(length)) != 0) {
    error = errno;
    if (error == EINPROGRESS && !caller_nonblocking) error = plat_finish_connect(fd, timeout_ms);
  }
  // The caller's blocking mode comes back whether or not the connect succeeded. The error was
  // saved earlier because fcntl can overwrite errno.
  if (!caller_nonblocking) plat_set_nonblocking(fd, false);
  if (error == EINPROGRESS) {
    plat_wsa_error = WSAEWOULDBLOCK;  // a non-blocking socket's connect goes on by itself
    return SOCKET_ERROR;
  }
  return error ? plat_socket_failed(error) : 0;
}

// Returns the number of bytes the system took, which can be less than length; sending the rest is
// up to the caller.
int send(SOCKET s, const char* data, int length, int flags) {
  if (!plat_started()) return SOCKET_ERROR;
  int fd = plat_descriptor(s);
  if (fd < 0) return plat_socket_failed(ENOTSOCK);
  if (length < 0 || (!data && length > 0)) return plat_socket_failed(EFAULT);
  ssize_t sent;
  do {
    // With MSG_NOSIGNAL a send on a broken connection fails with EPIPE, reported as WSAECONNRESET,
    // where SIGPIPE would by default end the process. The casts select the system's send, not this
    // one.
    sent = ::send(fd, static_cast<const void*>(data), static_cast<size_t>(length),
                  flags | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    // EAGAIN means a full buffer on a non-blocking socket, but an expired SO_SNDTIMEO on a
    // blocking one. The second case falls through and becomes WSAETIMEDOUT.
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && plat_is_nonblocking(fd)) {
      plat_wsa_error = WSAEWOULDBLOCK;
      return SOCKET_ERROR;
    }
    return plat_socket_failed(errno);
  }
  return static_cast<int>(sent);
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
  if (!plat_started()) return SOCKET_ERROR;
  int fd = plat_descriptor(s);
  if (fd < 0) return plat_socket_failed(ENOTSOCK);
  if (length < 0) return plat_socket_failed(EFAULT);
  // Level, option and value reach the system untranslated, so they must be given in its own terms.
  if (::setsockopt(fd, level, option, static_cast<const void*>(value),
                   static_cast<socklen_t>(length)) != 0) {
    return plat_socket_failed(errno);
  }
  return 0;
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
  if (!plat_started()) return SOCKET_ERROR;
  int fd = plat_descriptor(s);
  if (fd < 0) return plat_socket_failed(ENOTSOCK);
  if (!argument) return plat_socket_failed(EFAULT);
  if (command == static_cast<long>(FIONBIO)) {
    // plat_set_nonblocking returns nothing, so a bad descriptor has to be caught here.
    if (fcntl(fd, F_GETFL) < 0) return plat_socket_failed(errno);
    plat_set_nonblocking(fd, *argument != 0);
    return 0;
  }
  if (command == static_cast<long>(FIONREAD)) {
    // The system writes an int, which may be narrower than u_long, hence the separate variable.
    int available = 0;
    if (ioctl(fd, FIONREAD, &available) != 0) return plat_socket_failed(errno);
    *argument = static_cast<u_long>(available);
    return 0;
  }
  return plat_socket_failed(EINVAL);
}

int closesocket(SOCKET s) {
  if (!plat_started()) return SOCKET_ERROR;
  int fd = plat_descriptor(s);
  if (fd < 0) return plat_socket_failed(ENOTSOCK);
  if (::close(fd) != 0) return plat_socket_failed(errno);
  return 0;
}

namespace {

// Takes the first IPv4 address found, copied before the list is freed. Returning 0 for success is
// what plat_run_lookup expects of any resolver.
int plat_system_resolve(const char* name, in_addr* address) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return -1;
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return 0;
}

std::atomic<PlatNameResolver> plat_name_resolver{plat_system_resolve};

// One lookup, shared by the caller and its worker: a caller that gave up leaves the worker to
// finish alone and free it.
struct PlatLookup {
  std::string name;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool found = false;
  in_addr address = {};
};

void plat_run_lookup(const std::shared_ptr<PlatLookup>& lookup, PlatNameResolver resolver) {
  in_addr address = {};
  // The resolver runs without the lock. Holding it would keep the caller from waking at its
  // time-out, since wait_for must take the mutex again before it returns.
  const bool found = resolver(lookup->name.c_str(), &address) == 0;
  std::lock_guard<std::mutex> lock(lookup->mutex);
  lookup->address = address;
  lookup->found = found;
  lookup->done = true;
  lookup->finished.notify_all();
}

// The record gethostbyname hands out, one per thread as Winsock keeps one per thread.
struct PlatHostRecord {
  hostent host = {};
  in_addr address = {};
  // One address, then the null that ends the list.
  char* addresses[2] = {};
  char* aliases[1] = {};
  char name[256] = {};
};
thread_local PlatHostRecord plat_host_record;

// Rebuilds the calling thread's record, whose pointers lead into the record itself. The result
// therefore needs no freeing, and the thread's next successful lookup overwrites it. Names longer
// than 255 characters are cut.
HOSTENT* plat_fill_host_record(const char* name, in_addr address) {
  PlatHostRecord& record = plat_host_record;
  std::snprintf(record.name, sizeof record.name, "%s", name);
  record.address = address;
  record.addresses[0] = reinterpret_cast<char*>(&record.address);
  record.addresses[1] = nullptr;
  record.aliases[0] = nullptr;
  record.host.h_name = record.name;
  record.host.h_aliases = record.aliases;
  record.host.h_addrtype = AF_INET;
  record.host.h_length = sizeof record.address;
  record.host.h_addr_list = record.addresses;
  return &record.host;
}

}  // namespace

HOSTENT* plat_gethostbyname(const char* name) {
  if (!plat_started()) return nullptr;
  if (!name) {
    plat_wsa_error = WSAEFAULT;
    return nullptr;
  }
  auto lookup = std::make_shared<PlatLookup>();
  // The name is copied because the worker may outlive the caller's string.
  lookup->name = name;
  try {
    // The thread holds its own copy of the shared pointer, so the lookup outlives a caller that
    // timed out.
    std::thread(plat_run_lookup, lookup, plat_name_resolver.load()).detach();
  } catch (const std::system_error&) {
    plat_wsa_error = WSAENOBUFS;
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(lookup->mutex);
  const auto limit = std::chrono::milliseconds(plat_socket_timeout_ms.load());
  // Testing done covers a worker that finished before the wait began, whose notification would be
  // missed, as well as spurious wake-ups.
  if (!lookup->finished.wait_for(lock, limit, [&] { return lookup->done; })) {
    plat_wsa_error = WSAETIMEDOUT;
    return nullptr;
  }
  if (!lookup->found) {
    plat_wsa_error = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  return plat_fill_host_record(name, lookup->address);
}

void plat_set_name_resolver(PlatNameResolver resolver) {
  // Null brings the system resolver back. A lookup already started keeps the resolver it was
  // given.
  plat_name_resolver.store(resolver ? resolver : plat_system_resolve);
}

void plat_socket_set_timeout_ms(int milliseconds) {
  // Zero or a negative value restores the default of 5000 ms.
  plat_socket_timeout_ms.store(milliseconds > 0 ? milliseconds : 5000);
}
