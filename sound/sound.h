// The public face of the sound library: the sound device and sound effects with their files,
// module songs and the playlist, the module players with their period table and channel state,
// and music streaming with its threads. The module reader, the players' tick machinery and the
// streaming ring are its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/dsound.h"

// The sound device and sound effects.
extern IDirectSound8* snd_device;  // null while no device is open
inline constexpr int snd_sample_rate = 44100;
extern int snd_effects_enabled;  // only the value 1 lets effects play

struct SoundEffect {
  IDirectSoundBuffer* buffer;
  IDirectSoundBuffer8* buffer8;  // play, stop, lock and unlock go through this one
};

// 1 with the device open and effects enabled; -1 (device closed, nothing else set) without one.
int snd_init(HWND window);
void snd_shutdown();
// Stops and plays again without moving the position: a sounding effect continues.
void snd_play_effect(SoundEffect* effect, int loop);
void snd_stop_effect(SoundEffect* effect);
void snd_free_effect(SoundEffect* effect);

SoundEffect* snd_load_wav(const char* path);
// As snd_load_wav, resampling from `rate` in place of the header's rate.
SoundEffect* snd_load_wav_rate(const char* path, int rate);
// An Ogg Vorbis stream decoded, or else the file read as WAVE.
SoundEffect* snd_load_effect(const char* path);

// The game's fixed effects, null until it loads them with its sounds; it frees them as their
// owner. The menu click of every screen, the ball launch, and the bumper, rubber and flipper
// contacts.
extern SoundEffect* snd_fx_flips;
extern SoundEffect* snd_fx_lancer;
extern SoundEffect* snd_fx_bumper;
extern SoundEffect* snd_fx_elastic;
extern SoundEffect* snd_fx_flipper;

// Module songs (ProTracker MOD, FastTracker 2 XM) and the playlist that owns them.
constexpr int MUS_MAX_CHANNELS = 32;
constexpr int MUS_MAX_ORDERS = 256;
constexpr int MUS_MAX_XM_INSTRUMENTS = 128;
constexpr int MUS_MOD_SAMPLE_COUNT = 31;
constexpr int MUS_KEYMAP_SIZE = 120;
constexpr int MUS_ENVELOPE_POINTS = 12;
constexpr int MUS_MAX_SONGS = 64;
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

// The playlist indices of the game's songs, -1 until it loads them: the menu's, and the table song
// of each catalogue row up to MUS_MAX_TABLE_SONGS.
constexpr int MUS_MAX_TABLE_SONGS = 12;
extern int32_t mus_menu_song;
extern int32_t mus_table_songs[MUS_MAX_TABLE_SONGS];

// Reads a module held in memory into a zeroed song; 1 on success, 0 (with one diagnostic line
// naming `source`) when refused. A refused song may hold partial data: free it with mus_free_song.
int mus_parse_mod(MusicSong* song, const uint8_t* bytes, size_t size, const char* source);
int mus_parse_xm(MusicSong* song, const uint8_t* bytes, size_t size, const char* source);
// Builds the renderer's interpolation pairs of every sample of a song that was read; a sample
// left without (out of memory) is rendered by its loop rule frame by frame.
void mus_build_frame_tables(MusicSong* song);

// A zeroed song record, or null when out of memory.
MusicSong* mus_alloc_song();
void mus_free_song(MusicSong* song);
// Frees what the song holds and leaves the record as mus_alloc_song gives it, for reading another.
void mus_clear_song(MusicSong* song);

// The period of note index a (0..119; outside it the nearest end) at finetune offset b; the
// table the readers and players share is built once before any song is read or played.
int mus_compute_period(int note, int finetune);
void mus_build_period_table();

// The module players, which a caller may drive tick by tick in place of the streamer.
// Room of one channel buffer, in 16-bit samples (interleaved stereo frames).
constexpr int MUS_CHANNEL_BUFFER_SAMPLES = 31894;
constexpr int MUS_CHANNEL_BUFFER_FRAMES = MUS_CHANNEL_BUFFER_SAMPLES / 2;

struct MusicChannel {
  int period;  // base period of the sounding note; 0 is silent
  int tremolo_depth;
  int tremolo_speed;
  int instrument;  // MOD sample or XM instrument, 0 for none
  float position;  // samples from the start of the sample data
  int volume;      // 0..63
  int volume_slide;
  int note_cut_tick;  // -1 for none
  int note_index;
  int finetune;  // MOD finetune row 0..15, XM finetune -128..127
  int fine_volume_slide;
  int vibrato_depth;
  int vibrato_speed;
  int note_delay_tick;  // MOD
  int saved_volume;
  float saved_position;
  int saved_period;
  int arpeggio_step;
  int arpeggio_offsets[2];
  int portamento_up_speed;
  int portamento_down_speed;
  int vibrato_position;  // used modulo 64
  int tremolo_position;
  int tone_portamento_speed;
  int tone_portamento_target;
  // XM only.
  int fadeout_volume;  // 0..65536
  int fadeout_speed;
  int sample_index;
  int volume_envelope_position;  // ticks since the note
  int panning_envelope_position;
};

extern MusicChannel mus_channels[MUS_MAX_CHANNELS];

// Song position.
extern int mus_order;
extern int mus_row;
extern int mus_tick;
extern int mus_speed;  // ticks per row
extern int mus_loop_row;
extern int mus_loop_count;
extern int mus_pattern_delay;

// Timing and buffers, driven by the streamer.
extern int mus_channel_count;
extern float mus_ticks_per_second;
extern int mus_samples_per_tick;  // frames per tick
extern int mus_buffered_frames;   // frames rendered and not yet mixed
extern int16_t mus_channel_buffers[MUS_MAX_CHANNELS][MUS_CHANNEL_BUFFER_SAMPLES];
extern float mus_channel_pan[MUS_MAX_CHANNELS];  // left share
extern float mus_volume;                         // 0..1, multiplied into every channel's level

void mus_tick_mod(MusicSong* song);
void mus_tick_xm(MusicSong* song);
// Centres every pan and silences every channel; other channel fields carry over.
void mus_reset_channels();

// Music streaming.
constexpr int MUS_BLOCK_FRAMES = 3528;

enum MusicFadeMode {
  MUS_FADE_NONE = -1,
  MUS_FADE_OUT = 1,
  MUS_FADE_IN = 2,
  MUS_MUTE = 3,
  MUS_FULL = 4,
  MUS_HOLD = 5
};

// Shared with the game thread.
extern std::atomic<int32_t> mus_fade_mode;
extern std::atomic<int32_t> mus_volume_limit_bits;  // float
extern std::atomic<int32_t> mus_fade_step_bits;     // float
extern std::atomic<int32_t> mus_queued_song;        // playlist index, -1 for none
extern std::atomic<int32_t> mus_loop_song;
extern std::atomic<int32_t> mus_running;
extern std::atomic<int32_t> mus_stop_request;
extern std::atomic<int32_t> mus_exit_count;
// Blocks the writer has put into the ring since mus_start; lets a test know how far it may listen.
extern std::atomic<int32_t> mus_blocks_written;

// The device the stream buffer is made on; the game sets it to its open sound device.
extern IDirectSound8* mus_stream_device;

// Game-thread operations.
void mus_start();
void mus_stop();
void mus_pause();
void mus_resume();
void mus_set_fade_mode(int mode);
void mus_set_volume(float limit);  // also holds the volume: a running fade ends
void mus_queue_song(int index);
void mus_set_fade_step(float step);
void mus_set_loop_song(int loop);
// A change of song: the music goes silent, the song at playlist index `index` (-1: none, the
// song playing goes on) takes over, and it fades in by `step` a block.
void mus_fade_in_song(int index, float step);

// The mixer's side, for a caller that renders blocks itself.
// Thread-side operations.
void mus_build_clip_table();
void mus_free_clip_table();
// Timing, channels and position for playing the current song from its start.
void mus_restart_current_song();
// Renders and mixes the next frames (at most one block) into mus_output_block.
int16_t* mus_render(int frames);

// Every global of the sound library back to its start value, as after start-up; it releases
// nothing and stops no thread (mus_stop and the device's release come first).
void snd_reset_state();
