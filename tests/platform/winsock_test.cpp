// Winsock over POSIX sockets, on 127.0.0.1 only: whole records, fast refusals, bounded sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32_time.h"
#include "platform/winsock.h"

namespace {

// A listener on a free port of 127.0.0.1.
struct Listener {
  // A descriptor of -1 or a port of 0 means that the listener could not be set up; tests can check
  // the port for this.
  int fd = -1;
  u_short port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system choose a free one, which getsockname then reads
    // back. After a failed bind or listen, port stays 0.
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) return;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
};

sockaddr_in loopback(u_short port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  // inet_addr already yields network byte order, so only the port needs converting.
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  address.sin_port = htons(port);
  return address;
}

int64_t elapsed_ms(const LARGE_INTEGER& since) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Nanoseconds to whole milliseconds: 1500000 gives 1.
  return (now.QuadPart - since.QuadPart) / 1000000;
}

// Connects the way the score upload does: stream socket, no delay, blocking mode.
SOCKET connect_like_the_game(u_short port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address = loopback(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
    // The socket is closed here on failure, so a caller owns one only when the result is not
    // INVALID_SOCKET.
    closesocket(s);
    return INVALID_SOCKET;
  }
  int one = 1;
  EXPECT_EQ(
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one), 0);
  // A zero argument to FIONBIO selects blocking mode.
  u_long blocking = 0;
  EXPECT_EQ(ioctlsocket(s, FIONBIO, &blocking), 0);
  return s;
}

class WinsockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0); }
  void TearDown() override {
    EXPECT_EQ(WSACleanup(), 0);
    // The time-out is shared by all sockets, so a test that shortens it must not pass it on to the
    // next.
    plat_socket_set_timeout_ms(5000);
  }
  WSADATA data;
};

TEST_F(WinsockTest, RecordSentToALocalListenerArrivesWhole) {
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  Listener listener;
  ASSERT_NE(listener.port, 0);
  // Written by the server thread alone and read only after join, so it needs no lock.
  std::string received;
  std::thread server([&] {
    int peer = accept(listener.fd, nullptr, nullptr);
    char chunk[4096];
    ssize_t got;
    while ((got = recv(peer, chunk, sizeof chunk, 0)) > 0) received.append(chunk, size_t(got));
    ::close(peer);
  });
  std::string record;
  for (int i = 0; i < 20000; i++) record += static_cast<char>('A' + i % 26);
  // The explicit length keeps the zero byte, which would otherwise end the string. The record is
  // then 20003 bytes and checks that binary data survives.
  record += std::string("\t\0\xFF", 3);
  SOCKET s = connect_like_the_game(listener.port);
  ASSERT_NE(s, INVALID_SOCKET);
  size_t sent = 0;
  while (sent < record.size()) {
    // send may take only part of the data, so the loop goes on from the count accepted so far.
    int n = send(s, record.data() + sent, int(record.size() - sent), 0);
    if (n <= 0) break;
    sent += size_t(n);
  }
  EXPECT_EQ(sent, record.size());
  // Closing ends the server's recv loop, so it must come before the join.
  EXPECT_EQ(closesocket(s), 0);
  server.join();
  EXPECT_EQ(received, record);
}

TEST_F(WinsockTest, ConnectToAClosedPortFailsFast) {
  u_short port;
  {
    // The listener is closed at the end of this block, leaving a port number on which nothing
    // listens.
    Listener gone;
    port = gone.port;
  }
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in address = loopback(port);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  EXPECT_LT(elapsed_ms(start), 1000);
  EXPECT_EQ(closesocket(s), 0);
  // The broadcast address has the same bits as INADDR_NONE, so the result cannot be told from a
  // parse failure.
  EXPECT_EQ(inet_addr("255.255.255.255"), INADDR_NONE);
  EXPECT_EQ(inet_addr("not.an.address"), INADDR_NONE);
}

// A lookup that answers only once the test lets it go, and one that answers at once.
std::atomic<bool> lookup_released{false};
// Counts the calls still inside held_resolver, so the test can wait for a late one to leave.
std::atomic<int> lookups_running{0};
int held_resolver(const char*, in_addr* address) {
  ++lookups_running;
  while (!lookup_released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  address->s_addr = htonl(0x0A000001);
  --lookups_running;
  return 0;
}
// Fills in the address even when it reports failure, so a caller must go by the return value.
int quick_resolver(const char* name, in_addr* address) {
  address->s_addr = htonl(0x0A000002);
  return std::strcmp(name, "known") == 0 ? 0 : -1;
}

TEST_F(WinsockTest, NameLookupsAreBoundedByTheTimeOut) {
  // The system's lookup of a name of this machine's hosts file.
  HOSTENT* host = gethostbyname("localhost");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->h_addrtype, AF_INET);
  EXPECT_EQ(host->h_length, 4);
  // Only the first octet is compared, since any 127.x.x.x address is loopback.
  EXPECT_EQ(ntohl(reinterpret_cast<in_addr*>(host->h_addr_list[0])->s_addr) >> 24, 127u);
  EXPECT_EQ(host->h_addr_list[1], nullptr);

  plat_set_name_resolver(quick_resolver);
  host = gethostbyname("known");
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host->h_name, "known");
  EXPECT_EQ(reinterpret_cast<in_addr*>(host->h_addr_list[0])->s_addr, htonl(0x0A000002));
  EXPECT_EQ(gethostbyname("unknown"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

  plat_socket_set_timeout_ms(200);
  plat_set_name_resolver(held_resolver);
  lookup_released = false;
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  EXPECT_EQ(gethostbyname("silent"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  // The bound lies below the 200 ms limit to allow for timer differences, yet still shows that the
  // call waited.
  EXPECT_GE(elapsed_ms(start), 150);
  EXPECT_LT(elapsed_ms(start), 1500);
  lookup_released = true;  // the late answer is dropped with its worker
  // Waits at most about 2 s (400 times 5 ms) for the worker to leave before the resolver is reset.
  for (int i = 0; i < 400 && lookups_running > 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  plat_set_name_resolver(nullptr);
}

TEST_F(WinsockTest, PeerThatStopsReadingNeverHangsTheSenderPastItsTimeout) {
  plat_socket_set_timeout_ms(300);
  Listener listener;
  std::atomic<bool> done{false};
  std::thread server([&] {
    int peer = accept(listener.fd, nullptr, nullptr);
    while (!done.load()) Sleep(5);  // holds the connection open and reads nothing
    ::close(peer);
  });
  SOCKET s = connect_like_the_game(listener.port);
  ASSERT_NE(s, INVALID_SOCKET);
  // 32 << 20 is 33554432 bytes.
  std::vector<char> record(32 << 20, 'x');  // far more than both socket buffers hold
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  size_t sent = 0;
  int last = 0;
  while (sent < record.size() && elapsed_ms(start) < 20000) {
    // Early calls may succeed in part while the buffers fill; the last one must fail once nothing
    // more moves.
    last = send(s, record.data() + sent, int(record.size() - sent), 0);
    if (last <= 0) break;
    sent += size_t(last);
  }
  EXPECT_EQ(last, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  EXPECT_LT(sent, record.size());
  EXPECT_LT(elapsed_ms(start), 3000);
  // Must be set before the join, because the server thread loops until it sees it.
  done = true;
  server.join();
  // The peer has gone: a further send fails instead of raising SIGPIPE.
  for (int i = 0; i < 10 && send(s, "x", 1, 0) > 0; i++) Sleep(5);
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
  closesocket(s);
}

TEST(WinsockStartupTest, CallsBeforeStartupAndOldVersionsAreRefused) {
  WSADATA data;
  // A refused version leaves the library unstarted, which is why the cleanup and closesocket below
  // fail.
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(closesocket(3), SOCKET_ERROR);
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  // No blocking call is in progress, so there is nothing to cancel.
  EXPECT_EQ(WSACancelBlockingCall(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
