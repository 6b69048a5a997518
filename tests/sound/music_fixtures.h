// Songs for the sound tests, written by the module writer and read back through the readers.
#pragma once

#include "sound/internal/music_period.h"
#include "sound/internal/music_song.h"
#include "tools/writers/module_writer.h"

#include <gtest/gtest.h>

#include <memory>

struct SongDeleter {
  void operator()(MusicSong* song) const { mus_free_song(song); }
};
using SongPtr = std::unique_ptr<MusicSong, SongDeleter>;

inline SongPtr parse_mod(const std::vector<uint8_t>& bytes) {
  mus_build_period_table();
  SongPtr song(mus_alloc_song());
  if (!mus_parse_mod(song.get(), bytes.data(), bytes.size(), "test.mod")) song.reset();
  return song;
}

inline SongPtr parse_xm(const std::vector<uint8_t>& bytes) {
  mus_build_period_table();
  SongPtr song(mus_alloc_song());
  if (!mus_parse_xm(song.get(), bytes.data(), bytes.size(), "test.xm")) song.reset();
  return song;
}

// A 4-channel MOD of one empty pattern played once.
inline ModwModule small_mod() {
  ModwModule module;
  module.name = "small";
  module.orders = {0};
  module.patterns.push_back(modw_empty_mod_pattern(module.channel_count));
  return module;
}

// A 4-channel XM of one empty 64-row pattern and no instruments.
inline ModwXm small_xm() {
  ModwXm module;
  module.name = "small";
  module.orders = {0};
  module.patterns.push_back(modw_empty_xm_pattern(64, module.channel_count));
  return module;
}

inline void put_u16_le_at(std::vector<uint8_t>* bytes, size_t at, int value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}
