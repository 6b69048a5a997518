// Files the game writes for itself (settings, high scores) are replaced whole: the new bytes go to
// a temporary file in the same folder, which is then renamed over the old one, so a crash in the
// middle of a write never leaves half a file or loses the previous one.
#pragma once

#include <cstddef>

// Writes size bytes to path by way of path + ".tmp". False, with one diagnostic naming the file,
// when the temporary file cannot be written or renamed (the old file is then untouched).
bool game_write_file_atomically(const char* path, const void* bytes, size_t size);

// The rename step, replaceable by tests that stop a write just before it.
extern int (*game_file_rename)(const char* from, const char* to);
