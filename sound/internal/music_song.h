// Tracker modules in memory and the playlist that owns them.
// A song is read once from a ".zik" file (ProTracker MOD or FastTracker 2 XM), appended to the
// playlist and kept until the playlist is freed. Every count and index the players use is checked
// here or by the players, so a malformed file is refused and never read past its fixed tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sound.h"

constexpr int MUS_MOD_ROWS = 64;
// Zero samples kept after a MOD sample's data, read by interpolation at the sample's end.
constexpr int MUS_MOD_SAMPLE_PAD = 10;
// 1 when the file starts with "Extended M".
int mus_is_xm_file(const char* path);
int mus_add_mod_song(const char* path);
int mus_add_xm_song(const char* path);
// The same from a file.
int mus_load_mod(MusicSong* song, const char* path);
int mus_load_xm(MusicSong* song, const char* path);

void mus_free_frame_table(MusicSample* sample);
