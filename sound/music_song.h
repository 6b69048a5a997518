// Tracker modules in memory and the playlist that owns them.
// A song is read once from a ".zik" file (ProTracker MOD or FastTracker 2 XM), appended to the
// playlist and kept until the playlist is freed. Every count and index the players use is checked
// here or by the players, so a malformed file is refused and never read past its fixed tables.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MUS_MAX_CHANNELS = 32;
constexpr int MUS_MAX_ORDERS = 256;
constexpr int MUS_MAX_XM_INSTRUMENTS = 128;
constexpr int MUS_MOD_SAMPLE_COUNT = 31;
constexpr int MUS_MOD_ROWS = 64;
constexpr int MUS_KEYMAP_SIZE = 120;
constexpr int MUS_ENVELOPE_POINTS = 12;
constexpr int MUS_MAX_SONGS = 64;
// Zero samples kept after a MOD sample's data, read by interpolation at the sample's end.
constexpr int MUS_MOD_SAMPLE_PAD = 10;
// XM note byte 97 releases the channel; 1 to 96 are notes.
constexpr int MUS_XM_KEY_OFF = 97;

enum MusicSongType { MUS_TYPE_MOD = 0, MUS_TYPE_XM = 1 };

struct PatternCell {
  int16_t note;        // -1 none; MOD: period-table index 0..107; XM: the file's note byte
  uint8_t instrument;  // 0 none
  uint8_t volume;      // XM volume column
  uint8_t effect;      // 0..15
  uint8_t parameter;
};

struct MusicPattern {
  PatternCell* channels[MUS_MAX_CHANNELS];  // one array of row_count cells per used channel
  int row_count;
};

// The renderer's interpolation pairs of a sample (built when its song is read).
struct MusicFrameTable;

struct MusicSample {
  char name[23];
  int length;  // samples
  int finetune;
  int volume;
  int loop_start;   // samples
  int loop_length;  // samples
  int relative_note;
  int loop_type;  // 0 none, 1 forward, 2 ping-pong
  int panning;
  int16_t* data;  // null for an empty sample
  int sixteen_bit;
  MusicFrameTable* frame_table;  // null when not built; owned by the sample
};

struct EnvelopePoint {
  uint16_t x;  // ticks
  int16_t y;   // 0..64
};

struct MusicInstrument {
  char name[23];
  int sample_count;
  int keymap[MUS_KEYMAP_SIZE];
  EnvelopePoint volume_envelope[MUS_ENVELOPE_POINTS];
  EnvelopePoint panning_envelope[MUS_ENVELOPE_POINTS];
  int panning_point_count;
  int volume_point_count;
  int volume_sustain_point;
  int volume_loop_start_point;
  int volume_loop_end_point;
  int panning_sustain_point;
  int panning_loop_start_point;
  int panning_loop_end_point;
  int volume_envelope_type;
  int panning_envelope_type;
  int vibrato_type;
  int vibrato_depth;
  int vibrato_sweep;
  int vibrato_rate;
  int volume_fadeout;
  MusicSample* samples;
};

struct MusicSong {
  int type;
  int channel_count;
  int orders[MUS_MAX_ORDERS];
  int pattern_count;
  MusicPattern* patterns;
  int song_length;
  char name[21];
  MusicInstrument instruments[MUS_MAX_XM_INSTRUMENTS + 1];  // 1..instrument_count
  int instrument_count;
  int linear_frequency;
  MusicSample samples[MUS_MOD_SAMPLE_COUNT + 1];  // MOD samples 1..31
  int default_bpm;
  int default_speed;
};

// The playlist, in load order.
extern MusicSong* mus_songs[MUS_MAX_SONGS];
extern int mus_song_count;
extern int mus_playlist_position;
extern int mus_song_loaded;
extern MusicSong* mus_current_song;
extern int mus_song_ended;

// Empties the playlist (freeing any song still held) and builds the period table.
void mus_reset_playlist();
// Frees every song of the playlist once and empties it; the streamer's stop calls it.
void mus_free_playlist();

// Appends the song of a ".zik" file; returns its playlist index, or -1 when the file is refused.
int mus_load_song(const char* path);
// 1 when the file starts with "Extended M".
int mus_is_xm_file(const char* path);
int mus_add_mod_song(const char* path);
int mus_add_xm_song(const char* path);

// Reads a module held in memory into a zeroed song; 1 on success, 0 (with one diagnostic line
// naming `source`) when refused. A refused song may hold partial data: free it with mus_free_song.
int mus_parse_mod(MusicSong* song, const uint8_t* bytes, size_t size, const char* source);
int mus_parse_xm(MusicSong* song, const uint8_t* bytes, size_t size, const char* source);
// The same from a file.
int mus_load_mod(MusicSong* song, const char* path);
int mus_load_xm(MusicSong* song, const char* path);

// Builds the renderer's interpolation pairs of every sample of a song that was read; a sample
// left without (out of memory) is rendered by its loop rule frame by frame.
void mus_build_frame_tables(MusicSong* song);
void mus_free_frame_table(MusicSample* sample);

// A zeroed song record, or null when out of memory.
MusicSong* mus_alloc_song();
void mus_free_song(MusicSong* song);
// Frees what the song holds and leaves the record as mus_alloc_song gives it, for reading another.
void mus_clear_song(MusicSong* song);
