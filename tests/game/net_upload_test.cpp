// The score upload against small servers on 127.0.0.1: the record as the server reads it, the
// second server after a refusal, and servers that never read or never accept, all bounded in
// time; the scramble and the machine identifier on their own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "game/config/cfg_folders.h"
#include "game/config/cfg_params.h"
#include "game/frames/game_overlay.h"
#include "game/net/net_upload.h"
#include "platform/diagnostics_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

const char test_key[] = "k3Y!b7Q";
const char test_password[] = "pw123456";

// A listening socket on a free port of 127.0.0.1.
struct TestServer {
  int fd = -1;
  u_short port = 0;
  explicit TestServer(int backlog = 4) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, backlog) != 0) {
      return;
    }
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~TestServer() {
    if (fd >= 0) ::close(fd);
  }
  // Accepts one connection and reads it to its end (bounded by a receive time-out).
  std::string receive_one() {
    int peer = accept(fd, nullptr, nullptr);
    timeval limit = {3, 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string bytes;
    char chunk[1024];
    ssize_t got;
    while ((got = recv(peer, chunk, sizeof chunk, 0)) > 0) bytes.append(chunk, size_t(got));
    ::close(peer);
    return bytes;
  }
};

// A non-blocking connection that fills a listener's accept queue.
int fill_accept_queue(u_short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

std::string unscramble(const std::string& wire) {
  std::string record = wire.substr(0, wire.size() - 4);
  for (size_t i = 0; i < record.size(); i++) {
    record[i] =
        static_cast<char>(static_cast<uint8_t>(record[i]) - static_cast<uint8_t>(test_key[i % 7]));
  }
  return record;
}

uint32_t little_end_u32(const std::string& bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; i++) value |= uint32_t(uint8_t(bytes[i])) << (8 * i);
  return value;
}

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(cfg_upload_key, test_key, sizeof test_key);
    std::snprintf(cfg_login_password, sizeof cfg_login_password, "%s", test_password);
    std::snprintf(cfg_upload_tag, sizeof cfg_upload_tag, "TAG9");
    plat_socket_set_timeout_ms(300);
    plat_diagnostics_capture_start();
  }
  void TearDown() override {
    EXPECT_EQ(plat_diagnostics_capture_take().find(test_password), std::string::npos)
        << "the password never appears in a diagnostic";
    plat_socket_set_timeout_ms(5000);
    game_reset_state();
  }
  void use_servers(const char* primary, const char* secondary, u_short port) {
    std::snprintf(cfg_server_primary, sizeof cfg_server_primary, "%s", primary);
    std::snprintf(cfg_server_secondary, sizeof cfg_server_secondary, "%s", secondary);
    net_server_port = port;
  }
  static double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

TEST_F(UploadTest, TheServerReceivesTheScrambledRecordAndItsSum) {
  TestServer server;
  ASSERT_NE(server.port, 0);
  std::string received;
  std::thread reader([&] { received = server.receive_one(); });
  use_servers("127.0.0.1", "", server.port);
  EXPECT_TRUE(net_upload_score("ABC1", net_table_code(3), 1234567));
  reader.join();
  ASSERT_GT(received.size(), 4u);
  std::string expected = std::to_string(net_machine_id()) + "\tSZAV\tzavtcp\t" + test_password +
                         "\tABC1\tTAG9\tSOCCER\t1234567";
  EXPECT_EQ(unscramble(received), expected);
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 < received.size(); i++) sum += uint8_t(received[i]);
  EXPECT_EQ(little_end_u32(received.substr(received.size() - 4)), sum);
}

TEST_F(UploadTest, TheSecondServerIsTriedWhenTheFirstRefuses) {
  TestServer server;
  std::string received;
  std::thread reader([&] { received = server.receive_one(); });
  // Nothing listens on 127.0.0.2 (another loopback address): that connection is refused.
  use_servers("127.0.0.2", "127.0.0.1", server.port);
  EXPECT_TRUE(net_upload_score("XY", net_table_code(1), -20));
  reader.join();
  EXPECT_NE(unscramble(received).find("\tXY\tTAG9\tSPACE\t-20"), std::string::npos);
  // Neither answering, or names that do not resolve to an address: failure, nothing sent.
  use_servers("127.0.0.2", "255.255.255.255", server.port);
  EXPECT_FALSE(net_upload_score("XY", "SPACE", 1));
  use_servers("", "", server.port);
  EXPECT_FALSE(net_upload_score("XY", "SPACE", 1));
}

TEST_F(UploadTest, AServerThatNeverAcceptsCostsOnlyTheTimeOutAndFails) {
  TestServer server(0);
  // The accept queue of a backlog of 0 holds one connection; later ones are never answered.
  int fillers[2] = {fill_accept_queue(server.port), fill_accept_queue(server.port)};
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  use_servers("127.0.0.1", "127.0.0.1", server.port);
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(net_upload_score("SLOW", "SPACE", 10));
  EXPECT_LT(seconds_since(start), 2.0);
  EXPECT_GE(seconds_since(start), 0.5) << "both servers waited for";
  for (int fd : fillers) ::close(fd);
}

// A lookup that never answers, as a name server that has gone silent, until the test lets it go.
std::atomic<bool> lookups_released{false};
std::atomic<int> lookups_waiting{0};
int silent_resolver(const char*, in_addr*) {
  ++lookups_waiting;
  while (!lookups_released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  --lookups_waiting;
  return -1;
}

TEST_F(UploadTest, ANameServerThatNeverAnswersCostsOnlyTheTimeOut) {
  TestServer server;
  std::string received;
  std::thread reader([&] { received = server.receive_one(); });
  plat_set_name_resolver(silent_resolver);
  lookups_released = false;
  use_servers("scores.example.org", "127.0.0.1", server.port);
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(net_upload_score("LATE", "SPACE", 5));
  EXPECT_LT(seconds_since(start), 2.0);
  EXPECT_GE(seconds_since(start), 0.25) << "the lookup was waited for";
  reader.join();
  EXPECT_NE(unscramble(received).find("\tLATE\tTAG9\tSPACE\t5"), std::string::npos)
      << "the second server took the record";
  use_servers("scores.example.org", "backup.example.org", server.port);
  start = Clock::now();
  EXPECT_FALSE(net_upload_score("LATE", "SPACE", 5));
  EXPECT_LT(seconds_since(start), 2.0);
  lookups_released = true;
  for (int i = 0; i < 400 && lookups_waiting > 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  plat_set_name_resolver(nullptr);
}

TEST_F(UploadTest, AServerThatAcceptsAndNeverReadsCannotHoldTheSenderPastTheTimeOut) {
  TestServer server;
  std::atomic<bool> done{false};
  std::thread holder([&] {
    int peer = accept(server.fd, nullptr, nullptr);
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(peer);
  });
  use_servers("127.0.0.1", "", server.port);
  // A whole record fits the connection's buffers: it goes out at once, as the record of a server
  // that read it would.
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(net_upload_score("QUIET", "SPACE", 10));
  EXPECT_LT(seconds_since(start), 1.0);
  // Data that cannot all go out stops at the send time-out and reports how much did.
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  SOCKET s;
  std::thread second_holder([&] {
    int peer = accept(server.fd, nullptr, nullptr);
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(peer);
  });
  ASSERT_TRUE(net_connect_server(&s, "127.0.0.1"));
  std::vector<char> block(32 << 20, 'x');
  start = Clock::now();
  int sent = net_send_all(block.data(), int(block.size()), s);
  EXPECT_LT(sent, int(block.size()));
  EXPECT_LT(seconds_since(start), 2.0);
  done = true;
  holder.join();
  second_holder.join();
  // The peer is gone: sending again fails instead of raising SIGPIPE.
  for (int i = 0; i < 20 && net_send_all("x", 1, s) == 1; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(net_send_all("x", 1, s), 0);
  closesocket(s);
  WSACleanup();
}

TEST(ScrambleTest, EachByteIsOffsetByTheKeyAndFollowedByTheSum) {
  std::memcpy(cfg_upload_key, "\x01\x02\x03\xFF\x05\x06\x07", 8);
  char* wire = net_scramble_record("abc", 3);
  EXPECT_EQ(std::string(wire, 8),
            std::string("bdf\x2C\x01\x00\x00\x00", 8));  // 98 + 100 + 102 = 300
  free(wire);
  // Past the seventh byte the key starts again; 0xFF wraps modulo 256.
  wire = net_scramble_record("\x10\x10\x10\x10\x10\x10\x10\x10", 8);
  EXPECT_EQ(std::string(wire, 8), std::string("\x11\x12\x13\x0F\x15\x16\x17\x11", 8));
  EXPECT_EQ(wire[12], 0);
  free(wire);
  std::memcpy(cfg_upload_key, "0000000", 8);
}

// Expected values worked by hand: "AB" gives h = ((0 + 8) * 64 + 9) * 64 = 33344, bits 8 to 14
// of it 2; "ZZ" gives (21 * 64 + 21) * 64 = 87360, bits 8 to 14 of it 85; "!A" gives
// ((-15 / 2 = -7) * 64 + 8) * 64 = -28160 = 0xFFFF9200, bits 8 to 14 of it 0x12 (a division
// rounding down would give -32256 and 2); "\x80" gives -88 * 64 = -5632 = 0xFFFFEA00, 0x6A.
TEST(MachineIdTest, SerialDrivesAndNameHashFillTheirBits) {
  struct Case {
    uint32_t serial, drives;
    const char* name;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 0, "AB", 0x02000000},           {0, 0, "ZZ", 0x55000000},
      {0, 0, "!A", 0x12000000},           {0, 0, "\x80", 0x6A000000},
      {0xABCDE123, 0x1F, "", 0x00FDE123}, {0x12345, 0x3, "ZZ", 0x55312345},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uint32_t(net_machine_id_from(c.serial, c.drives, c.name)), c.expected) << c.name;
  }
  EXPECT_EQ(uint32_t(net_machine_id_from(0, 0, "VELLORANMACHINE")) >> 31, 0u)
      << "bit 31 stays clear whatever the overflow";
  EXPECT_EQ(net_machine_id() & 0x80000000, 0);
}

TEST(TableCodeTest, NumbersChooseTheirCodeAndOthersAreUndefined) {
  EXPECT_STREQ(net_table_code(0), "UNDEFINED");
  EXPECT_STREQ(net_table_code(5), "CASINO");
  EXPECT_STREQ(net_table_code(15), "TABLE15");
  EXPECT_STREQ(net_table_code(16), "UNDEFINED");
  EXPECT_STREQ(net_table_code(-1), "UNDEFINED");
}

}  // namespace
