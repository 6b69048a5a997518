// The ten best scores of every table: the store of all tables' lists and its file image
// highscores.dat, the working copy of one table's list, ranking and insertion of a new score.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game.h"

constexpr int HISCORE_NAME_SIZE = 16;    // name bytes of an entry
constexpr int HISCORE_NAME_LENGTH = 13;  // characters a player may type

struct HighScoreEntry {
  char name[HISCORE_NAME_SIZE];  // NUL-terminated
  int32_t score;
};
static_assert(sizeof(HighScoreEntry) == HISCORE_ENTRY_BYTES, "an entry is its 20 file bytes");

extern HighScoreEntry hiscore_store[HISCORE_SLOT_COUNT][HISCORE_ENTRY_COUNT];
extern HighScoreEntry hiscore_list[HISCORE_ENTRY_COUNT];
extern int32_t hiscore_new_rank;  // where the name entry puts it

void hiscore_set_defaults();

// n is a 1-based catalogue row; the slot is that row's table number. A row outside the
// catalogue, or a number outside the store, copies nothing (with one diagnostic).
void hiscore_get_table(int n);
void hiscore_put_table(int n);

// Leading entries of hiscore_list whose score is strictly greater than hiscore_current_score:
// 0 to 10, 10 meaning not listed.
int hiscore_rank();
// Moves the entries from hiscore_new_rank on down one place (the tenth drops out) and puts
// hiscore_current_score there with an empty name; a rank of 10 or more changes nothing.
void hiscore_insert_blank();

// The file image: 64 slots of 10 entries, each 16 name bytes and the score, no header.
void hiscore_encode_store(uint8_t* bytes);

// Writes the store whole (through a temporary file); false when it could not be written.
bool hiscore_save_file(const char* path);
