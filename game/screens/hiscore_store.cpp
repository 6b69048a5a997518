// The high-score store, its file image and the ranking of a new score.
#include "game/screens/hiscore_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "game/config/game_files.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "table/scene/table.h"

namespace {

// Must run from highest to lowest: hiscore_rank stops at the first score that is not greater, and
// hiscore_decode_store reports a slot that rises as damaged.
constexpr int32_t hiscore_default_scores[HISCORE_ENTRY_COUNT] = {
    5000000, 4000000, 3000000, 2000000, 1500000, 1000000, 800000, 600000, 400000, 200000};
constexpr const char* hiscore_default_name = "Z.A.V.";

// Copies a name up to its NUL, never past the field, and always terminates it.
void hiscore_copy_entry(HighScoreEntry* to, const HighScoreEntry& from) {
  // The bytes after the name are zeroed too, because hiscore_encode_store writes all 16 name bytes
  // to the file. At most 15 characters are copied, so the last byte stays NUL.
  std::memset(to->name, 0, sizeof to->name);
  size_t length = strnlen(from.name, HISCORE_NAME_SIZE - 1);
  std::memcpy(to->name, from.name, length);
  to->score = from.score;
}

// The store slot of a catalogue row, or -1 (with a diagnostic) when there is none.
int hiscore_slot_of_row(int n) {
  // Checked before table_numbers is indexed, since rows count from 1 and the array from 0.
  if (n < 1 || n > table_count) {
    plat_printf("high scores: no table in catalogue row %d", n);
    return -1;
  }
  int slot = table_numbers[n - 1];
  if (slot < 0 || slot >= HISCORE_SLOT_COUNT) {
    plat_printf("high scores: table number %d has no high-score slot", slot);
    return -1;
  }
  return slot;
}

// Lowest byte first, whatever the byte order of the machine: 5000000 is 0x004C4B40 and is stored
// as 40 4B 4C 00. Shifting the unsigned form keeps negative values well defined.
void hiscore_put_i32(uint8_t* at, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t hiscore_get_i32(const uint8_t* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; i++) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

// Sets a damaged file aside as path.bad, so that the repaired store may be written in its place;
// false when it could not be set aside (the file must then be left as it is).
bool hiscore_set_aside(const char* path, const char* what) {
  // std::rename works on real file names, so the path is resolved here first, not handed over as
  // given.
  std::string target = plat_resolve_path(path);
  std::string kept = target + ".bad";
  if (std::rename(target.c_str(), kept.c_str()) != 0) {
    plat_printf(
        "%s: %s, and it cannot be kept as %s (%s); its whole records are played with "
        "and the file is left as it is",
        path, what, kept.c_str(), std::strerror(errno));
    return false;
  }
  plat_printf(
      "%s: %s; kept as %s, its whole records are read and the rest are the default "
      "scores",
      path, what, kept.c_str());
  return true;
}

// Reads the whole file, at most one byte more than the image so that a long file shows itself;
// false on a read error.
bool hiscore_read_bytes(FILE* file, std::vector<uint8_t>* bytes) {
  // A good file yields 12800 bytes and a longer one 12801, which is enough for
  // hiscore_decode_store to call it too long. A short file is no read error; it also goes to the
  // decoder.
  bytes->resize(HISCORE_FILE_BYTES + 1);
  size_t read = std::fread(bytes->data(), 1, bytes->size(), file);
  bytes->resize(read);
  return !std::ferror(file);
}

// Leaves the store as it stands. hiscore_load_file sets the defaults only after a successful read,
// so the scores the message speaks of must be in the store beforehand.
HiscoreFileState hiscore_refuse_unreadable(const char* path, int error) {
  plat_printf(
      "%s: cannot be read (%s); the default scores are played with and the file is left "
      "as it is",
      path, std::strerror(error));
  return HISCORE_FILE_LEFT_ALONE;
}

// Equal neighbours count as in order; only a score above the one before it fails the slot.
bool hiscore_slot_in_order(const HighScoreEntry (&slot)[HISCORE_ENTRY_COUNT]) {
  for (int k = 1; k < HISCORE_ENTRY_COUNT; k++) {
    if (slot[k].score > slot[k - 1].score) return false;
  }
  return true;
}

// The sort is stable, so entries with equal scores keep the order they had in the slot.
void hiscore_order_slot(HighScoreEntry (&slot)[HISCORE_ENTRY_COUNT]) {
  std::stable_sort(
      std::begin(slot), std::end(slot),
      [](const HighScoreEntry& a, const HighScoreEntry& b) { return a.score > b.score; });
}

}  // namespace

// Builds the default list in hiscore_list and copies it to each slot, so any working copy held
// there is lost.
void hiscore_set_defaults() {
  for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
    std::memset(hiscore_list[k].name, 0, sizeof hiscore_list[k].name);
    std::strcpy(hiscore_list[k].name, hiscore_default_name);
    hiscore_list[k].score = hiscore_default_scores[k];
  }
  for (auto& slot : hiscore_store) {
    for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) hiscore_copy_entry(&slot[k], hiscore_list[k]);
  }
}

void hiscore_get_table(int n) {
  int slot = hiscore_slot_of_row(n);
  if (slot < 0) return;
  for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
    hiscore_copy_entry(&hiscore_list[k], hiscore_store[slot][k]);
  }
}

void hiscore_put_table(int n) {
  int slot = hiscore_slot_of_row(n);
  if (slot < 0) return;
  for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
    hiscore_copy_entry(&hiscore_store[slot][k], hiscore_list[k]);
  }
}

// Relies on hiscore_list being in descending order. A tie ranks above the older entry: 1000000
// against the default list passes the five greater scores and gives 5, the place of the old
// 1000000.
int hiscore_rank() {
  int rank = 0;
  while (rank < HISCORE_ENTRY_COUNT && hiscore_list[rank].score > hiscore_current_score) rank++;
  return rank;
}

void hiscore_insert_blank() {
  int rank = hiscore_new_rank;
  if (rank < 0 || rank >= HISCORE_ENTRY_COUNT) return;
  // Runs from the bottom up so that each entry is copied before it is overwritten. With rank 9 the
  // loop does nothing and the tenth entry is simply replaced.
  for (int k = HISCORE_ENTRY_COUNT - 1; k > rank; k--) hiscore_list[k] = hiscore_list[k - 1];
  std::memset(hiscore_list[rank].name, 0, sizeof hiscore_list[rank].name);
  hiscore_list[rank].score = hiscore_current_score;
}

// The caller provides HISCORE_FILE_BYTES of room. Entry 3 of slot 2 goes to byte (2 * 10 + 3) * 20
// = 460.
void hiscore_encode_store(uint8_t* bytes) {
  for (int s = 0; s < HISCORE_SLOT_COUNT; s++) {
    for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
      uint8_t* at = bytes + (s * HISCORE_ENTRY_COUNT + k) * HISCORE_ENTRY_BYTES;
      std::memcpy(at, hiscore_store[s][k].name, HISCORE_NAME_SIZE);
      hiscore_put_i32(at + HISCORE_NAME_SIZE, hiscore_store[s][k].score);
    }
  }
}

// Overwrites the store with the whole records found and leaves the other entries alone, so the
// defaults must be set first. Returns the first damage noticed, or null when there was none; names
// and order are repaired in the store either way.
const char* hiscore_decode_store(const uint8_t* bytes, size_t size) {
  const char* damage = nullptr;
  if (size != static_cast<size_t>(HISCORE_FILE_BYTES)) {
    damage = size < static_cast<size_t>(HISCORE_FILE_BYTES) ? "shorter than its 12800 bytes"
                                                            : "longer than its 12800 bytes";
  }
  // A record cut short is dropped: 12790 bytes give 639 records and the last 10 bytes are ignored.
  // The minimum keeps a long file from running past the 640 entries of the store.
  const size_t records = std::min(size, static_cast<size_t>(HISCORE_FILE_BYTES)) /
                         static_cast<size_t>(HISCORE_ENTRY_BYTES);
  for (size_t e = 0; e < records; e++) {
    const uint8_t* at = bytes + e * HISCORE_ENTRY_BYTES;
    HighScoreEntry& entry = hiscore_store[e / HISCORE_ENTRY_COUNT][e % HISCORE_ENTRY_COUNT];
    std::memcpy(entry.name, at, HISCORE_NAME_SIZE);
    if (!std::memchr(entry.name, 0, HISCORE_NAME_SIZE)) {
      entry.name[HISCORE_NAME_SIZE - 1] = '\0';
      if (!damage) damage = "a name without its end";
    }
    entry.score = hiscore_get_i32(at + HISCORE_NAME_SIZE);
  }
  // A short file can end inside a slot, leaving low scores from the file above higher defaults.
  // Each slot is therefore checked after all records are in, and the length stays the reported
  // damage.
  for (auto& slot : hiscore_store) {
    if (hiscore_slot_in_order(slot)) continue;
    hiscore_order_slot(slot);
    if (!damage) damage = "scores out of order";
  }
  return damage;
}

HiscoreFileState hiscore_load_file(const char* path) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) {
    if (errno == ENOENT) return HISCORE_FILE_MISSING;
    return hiscore_refuse_unreadable(path, errno);
  }
  std::vector<uint8_t> bytes;
  bool read = hiscore_read_bytes(file, &bytes);
  // Saved before fclose, which may change errno.
  int error = errno;
  std::fclose(file);
  if (!read) return hiscore_refuse_unreadable(path, error);
  hiscore_set_defaults();
  const char* damage = hiscore_decode_store(bytes.data(), bytes.size());
  if (!damage) return HISCORE_FILE_READ;
  // The repaired store is written only once the damaged file has been moved away; otherwise the
  // save would replace the sole copy of it.
  if (!hiscore_set_aside(path, damage)) return HISCORE_FILE_LEFT_ALONE;
  hiscore_save_file(path);
  return HISCORE_FILE_READ;
}

bool hiscore_save_file(const char* path) {
  std::vector<uint8_t> bytes(HISCORE_FILE_BYTES);
  hiscore_encode_store(bytes.data());
  return game_write_file_atomically(path, bytes.data(), bytes.size());
}
