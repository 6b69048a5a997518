// Two generated songs that keep every channel busy, rendered by the music bench and pinned by the
// render test: an 8-channel MOD and a 16-channel XM of four patterns, each lasting 30.72 s.
// They exercise note starts, looped 8- and 16-bit samples, ping-pong loops, envelopes, fadeout,
// key-offs and the tick effects that change period and volume.
#pragma once

#include "sound/sound.h"
#include "tools/writers/module_writer.h"

#include <cmath>
#include <cstdint>
#include <vector>

constexpr int MIX_SONG_PATTERNS = 4;
constexpr float MIX_SONG_CEILING = 0.8f;

enum MixSong { MIX_SONG_MOD = 0, MIX_SONG_XM = 1 };

// Effect and parameter pairs that keep every channel busy: vibrato, volume slide up and down,
// arpeggio, portamento up, tone portamento.
constexpr int MIX_SONG_MOVES[6][2] = {{0x4, 0x46}, {0xA, 0x01}, {0x0, 0x37},
                                      {0xA, 0x10}, {0x1, 0x01}, {0x3, 0x08}};

inline std::vector<int8_t> mix_mod_wave(int kind) {
  std::vector<int8_t> wave;
  for (int k = 0; k < 256; k++) {
    double phase = 2 * M_PI * k / 64.0;
    double value = kind == 0 ? std::sin(phase) : 0.6 * std::sin(phase) + 0.3 * std::sin(4 * phase);
    wave.push_back(static_cast<int8_t>(std::lround(value * 100)));
  }
  return wave;
}

inline std::vector<uint8_t> mix_song_mod() {
  ModwModule module;
  module.name = "mix bench";
  module.tag = "8CHN";
  module.channel_count = 8;
  for (int s = 0; s < 2; s++) {
    module.samples[s].data = mix_mod_wave(s);
    module.samples[s].loop_start = 0;
    module.samples[s].loop_length = 256;
    module.samples[s].volume = 48;
  }
  for (int p = 0; p < MIX_SONG_PATTERNS; p++) {
    module.orders.push_back(p);
    module.patterns.push_back(modw_empty_mod_pattern(module.channel_count));
    for (int row = 0; row < 64; row++) {
      for (int c = 0; c < 8; c++) {
        ModwCell& cell = modw_mod_cell(&module, p, row, c);
        if ((row + c) % 2 == 0) {
          // Note indices 37..72 stay inside ProTracker's three octaves.
          cell.period = modw_note_period(37 + (row * 5 + c * 7 + p) % 36);
          cell.instrument = 1 + c % 2;
        }
        const int* move = MIX_SONG_MOVES[(row / 4 + c) % 6];
        cell.effect = move[0];
        cell.parameter = move[1];
      }
    }
  }
  return modw_write_mod(module);
}

inline ModwXmInstrument mix_xm_instrument(int kind) {
  ModwXmSample sample;
  sample.sixteen_bit = true;
  for (int k = 0; k < 512; k++) {
    double phase = 2 * M_PI * k / 64.0;
    double value = kind == 0 ? std::sin(phase) : 0.5 * std::sin(phase) + 0.3 * std::sin(4 * phase);
    sample.data.push_back(static_cast<int16_t>(value * 12000));
  }
  sample.loop_type = kind == 2 ? 2 : 1;
  sample.loop_start = 0;
  sample.loop_length = 512;
  sample.volume = 48;
  sample.panning = 64 + 64 * kind;
  ModwXmInstrument instrument;
  instrument.samples = {sample};
  if (kind != 0) {
    // A decaying volume envelope held at its sustain point, then faded out on key-off.
    instrument.volume_envelope.points = {{0, 64}, {8, 48}, {24, 32}, {64, 16}};
    instrument.volume_envelope.type = 3;
    instrument.volume_envelope.sustain_point = 2;
    instrument.volume_fadeout = 512;
  }
  return instrument;
}

inline std::vector<uint8_t> mix_song_xm() {
  ModwXm module;
  module.name = "mix bench";
  module.channel_count = 16;
  module.flags = 0;  // Amiga periods, the curve our player always uses
  for (int i = 0; i < 3; i++) module.instruments.push_back(mix_xm_instrument(i));
  for (int p = 0; p < MIX_SONG_PATTERNS; p++) {
    module.orders.push_back(p);
    ModwXmPattern pattern = modw_empty_xm_pattern(64, 16);
    for (int row = 0; row < 64; row++) {
      for (int c = 0; c < 16; c++) {
        ModwXmCell& cell = pattern.cells[row * 16 + c];
        if ((row + c) % 4 == 0) {
          cell.note = 25 + (row * 5 + c * 7 + p) % 48;
          cell.instrument = 1 + c % 3;
        } else if ((row + c) % 4 == 3 && c % 3 != 0) {
          cell.note = MUS_XM_KEY_OFF;
        }
        const int* move = MIX_SONG_MOVES[(row / 4 + c) % 6];
        cell.effect = move[0];
        cell.parameter = move[1];
      }
    }
    module.patterns.push_back(pattern);
  }
  return modw_write_xm(module);
}

inline const std::vector<uint8_t>& mix_song_bytes(MixSong which) {
  static const std::vector<uint8_t> mod = mix_song_mod();
  static const std::vector<uint8_t> xm = mix_song_xm();
  return which == MIX_SONG_MOD ? mod : xm;
}

// The playlist of the two songs, as the game holds its menu and table songs; false when a song
// is refused.
inline bool mix_load_playlist() {
  mus_reset_playlist();
  for (MixSong which : {MIX_SONG_MOD, MIX_SONG_XM}) {
    MusicSong* song = mus_alloc_song();
    const std::vector<uint8_t>& bytes = mix_song_bytes(which);
    const char* name = which == MIX_SONG_MOD ? "bench.mod" : "bench.xm";
    int parsed = which == MIX_SONG_MOD ? mus_parse_mod(song, bytes.data(), bytes.size(), name)
                                       : mus_parse_xm(song, bytes.data(), bytes.size(), name);
    if (!parsed) {
      mus_free_song(song);
      mus_free_playlist();
      return false;
    }
    mus_songs[mus_song_count++] = song;
  }
  mus_song_loaded = 1;
  return true;
}

// What mus_start and the game's song change leave behind, without the threads: the song queued
// (queuing the song that plays restarts it), silence fading in under the ceiling, the song looping.
inline void mix_start_stream(MixSong which) {
  mus_current_song = mus_songs[which];
  mus_playlist_position = which;
  mus_buffered_frames = 0;
  mus_restart_current_song();
  mus_volume = 0.0f;
  mus_set_volume(MIX_SONG_CEILING);
  mus_set_fade_step(0.05f);
  mus_set_fade_mode(MUS_FADE_IN);
  mus_set_loop_song(1);
  mus_queue_song(which);
}
