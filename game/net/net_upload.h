// Sending a listed score to the score server: one TCP connection to the first of two servers
// that answers, one scrambled text record and its 32-bit sum, no answer read. The name lookup,
// connecting and sending are bounded by the socket layer's time-outs, so a dead server or a name
// server that never answers costs a few seconds.
#pragma once

#include <cstdint>

#include "platform/winsock.h"

constexpr int NET_TABLE_CODE_COUNT = 16;

// The server port; tests use one of their own.
extern u_short net_server_port;

// The record kind's table code of a table number ("UNDEFINED" for a number with no code).
const char* net_table_code(int table_number);

// True when the whole record went out to one of the two servers of params.txt.
bool net_upload_score(const char* player_name, const char* table_code, int32_t score);
bool net_connect_server(SOCKET* s, const char* server_name);
bool net_resolve_server(SOCKADDR_IN* address, const char* server_name);
int net_send_all(const char* data, int length, SOCKET s);
// A new buffer of length + 5 bytes: the record offset by the installation's key (position mod
// 7), the little-endian sum of those bytes, and a 0 that is not sent. Freed with free(); null
// when no memory is left.
char* net_scramble_record(const char* record, int length);

int32_t net_machine_id();
// The identifier of the given volume serial, drive mask and computer name.
int32_t net_machine_id_from(uint32_t volume_serial, uint32_t drive_mask, const char* computer_name);
