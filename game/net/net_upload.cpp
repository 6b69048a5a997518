// The score upload over the Winsock layer. The record carries the login password, so neither the
// record nor any of its fields appears in a diagnostic.
#include "game/net/net_upload.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/config/cfg_folders.h"
#include "game/config/cfg_params.h"
#include "platform/win32.h"

namespace {

// Indexed by table number; entry 0 also answers for a number outside the table.
constexpr const char* net_table_codes[NET_TABLE_CODE_COUNT] = {
    "UNDEFINED", "SPACE",  "WESTERN", "SOCCER",  "SWAMP",   "CASINO",  "TABLE6",  "TABLE7",
    "TABLE8",    "TABLE9", "TABLE10", "TABLE11", "TABLE12", "TABLE13", "TABLE14", "TABLE15"};

// Every field is bounded where it is kept (names 13 characters, words 511, login and password
// 63), so the record always fits.
constexpr int NET_RECORD_SIZE = 4096;

// Writes the low byte first whatever the machine's own byte order: 0x01020304 goes out as 04 03 02
// 01.
void net_put_u32(char* at, uint32_t value) {
  for (int i = 0; i < 4; i++) at[i] = static_cast<char>(value >> (8 * i));
}

// True only when the scrambled record and its four sum bytes were all handed to the socket.
bool net_send_record(SOCKET s, const char* player_name, const char* table_code, int32_t score) {
  char record[NET_RECORD_SIZE];
  int length = std::snprintf(record, sizeof record, "%d\tSZAV\t%s\t%s\t%s\t%s\t%s\t%d",
                             net_machine_id(), cfg_login_name, cfg_login_password, player_name,
                             cfg_upload_tag, table_code, score);
  // snprintf returns the length the full text would need, so a record that would have been cut
  // short is refused rather than sent.
  if (length < 0 || length >= NET_RECORD_SIZE) return false;
  char* wire = net_scramble_record(record, length);
  bool sent = wire && net_send_all(wire, length + 4, s) == length + 4;
  // Both buffers hold the password (the wire only offset by the key): cleared in a way the
  // compiler may not drop as a store to memory that is never read again.
  explicit_bzero(record, sizeof record);
  // length + 5 covers the whole allocation, including the closing 0 that was not sent; it must be
  // cleared before the free.
  if (wire) explicit_bzero(wire, static_cast<size_t>(length) + 5);
  std::free(wire);
  return sent;
}

}  // namespace

const char* net_table_code(int table_number) {
  if (table_number < 0 || table_number >= NET_TABLE_CODE_COUNT) return net_table_codes[0];
  return net_table_codes[table_number];
}

// Fills in an IPv4 address and the port. A dotted address is taken as it stands, and only other
// names cost a lookup.
bool net_resolve_server(SOCKADDR_IN* address, const char* server_name) {
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(net_server_port);
  in_addr_t dotted = inet_addr(server_name);
  if (dotted != INADDR_NONE) {
    address->sin_addr.s_addr = dotted;
    return true;
  }
  HOSTENT* host = gethostbyname(server_name);
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) return false;
  // The host entry belongs to the socket library, so its first address is copied out, never more
  // than the four bytes the field holds.
  size_t length = std::min(static_cast<size_t>(host->h_length), sizeof address->sin_addr);
  std::memcpy(&address->sin_addr, host->h_addr_list[0], length);
  return address->sin_addr.s_addr != INADDR_NONE;
}

// An empty name fails before any lookup, which lets the caller go straight on to its other server.
// On success the caller owns the socket and closes it.
bool net_connect_server(SOCKET* s, const char* server_name) {
  SOCKADDR_IN address;
  if (!server_name[0] || !net_resolve_server(&address, server_name)) return false;
  *s = socket(AF_INET, SOCK_STREAM, 0);
  if (*s == INVALID_SOCKET) return false;
  if (connect(*s, reinterpret_cast<SOCKADDR*>(&address), sizeof address) == SOCKET_ERROR) {
    // The caller reuses the same variable for the second server, so a socket left open here would
    // be lost.
    closesocket(*s);
    *s = INVALID_SOCKET;
    return false;
  }
  int no_delay = 1;
  setsockopt(*s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
             sizeof no_delay);
  // Zero selects blocking mode, so send waits for buffer space instead of failing at once.
  u_long blocking = 0;
  ioctlsocket(*s, FIONBIO, &blocking);
  return true;
}

int net_send_all(const char* data, int length, SOCKET s) {
  int sent = 0;
  // send may accept only part of the data, so the loop continues from the first unsent byte. An
  // error ends it, and the short count tells the caller.
  while (sent < length) {
    int count = send(s, data + sent, length - sent, 0);
    if (count <= 0) break;
    sent += count;
  }
  return sent;
}

char* net_scramble_record(const char* record, int length) {
  char* wire = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 5));
  if (!wire) return nullptr;
  uint32_t sum = 0;
  for (int i = 0; i < length; i++) {
    // The addition wraps within a byte: 250 plus a key byte of 10 gives 4. Position 7 uses key
    // byte 0 again, and the sum is taken over the wrapped bytes.
    uint8_t byte = static_cast<uint8_t>(static_cast<uint8_t>(record[i]) +
                                        static_cast<uint8_t>(cfg_upload_key[i % 7]));
    wire[i] = static_cast<char>(byte);
    sum += byte;
  }
  net_put_u32(wire + length, sum);
  wire[length + 4] = 0;
  return wire;
}

// Packs 20 bits of serial, 4 of drive mask and 7 of name hash, leaving the sign bit clear. Serial
// 0x12345678, mask 0xC and name "A" give (65 - 48) / 2 = 8, h = 512, hash 2, so 0x02C45678.
int32_t net_machine_id_from(uint32_t volume_serial, uint32_t drive_mask,
                            const char* computer_name) {
  uint32_t h = 0;
  for (const char* c = computer_name; *c; c++) {
    int32_t signed_byte = static_cast<int8_t>(*c);
    h = (h + static_cast<uint32_t>((signed_byte - 48) / 2)) * 64u;
  }
  uint32_t id =
      (volume_serial & 0xFFFFFu) | ((drive_mask & 0xFu) << 20) | (((h >> 8) & 0x7Fu) << 24);
  return static_cast<int32_t>(id);
}

int32_t net_machine_id() {
  // Stays 0 when the volume query fails; the identifier is then built from the rest.
  DWORD serial = 0;
  GetVolumeInformationA(nullptr, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) name[0] = '\0';
  return net_machine_id_from(serial, GetLogicalDrives(), name);
}

bool net_upload_score(const char* player_name, const char* table_code, int32_t score) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
  SOCKET s = INVALID_SOCKET;
  bool result = false;
  // The second server is tried only when the first cannot be connected, not when sending to it
  // fails.
  if (net_connect_server(&s, cfg_server_primary) || net_connect_server(&s, cfg_server_secondary)) {
    result = net_send_record(s, player_name, table_code, score);
    closesocket(s);
  }
  // Cleanup is refused while a blocking call is in progress, so that call is cancelled and cleanup
  // repeated.
  if (WSACleanup() == SOCKET_ERROR && WSAGetLastError() == WSAEINPROGRESS) {
    WSACancelBlockingCall();
    WSACleanup();
  }
  return result;
}
