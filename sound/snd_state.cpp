// Every mutable global of the sound library, with its start value, and snd_reset_state, which
// puts each back to it.
#include <atomic>
#include <bit>

#include "platform/library_state.h"
#include "sound/internal/music_period.h"
#include "sound/internal/music_player_internal.h"
#include "sound/sound.h"

// ---- The players' state (music_player.h) --------------------------------------------------------
VELLORAN_STATE(snd) MusicChannel mus_channels[MUS_MAX_CHANNELS];
VELLORAN_STATE(snd) int mus_order;
VELLORAN_STATE(snd) int mus_row;
VELLORAN_STATE(snd) int mus_tick;
VELLORAN_STATE(snd) int mus_speed = 6;
VELLORAN_STATE(snd) int mus_loop_row;
VELLORAN_STATE(snd) int mus_loop_count;
VELLORAN_STATE(snd) int mus_pattern_delay;
VELLORAN_STATE(snd) int mus_channel_count;
VELLORAN_STATE(snd) float mus_ticks_per_second = 50.0f;
VELLORAN_STATE(snd) int mus_samples_per_tick = 882;
VELLORAN_STATE(snd) int mus_buffered_frames;
VELLORAN_STATE(snd) int16_t mus_channel_buffers[MUS_MAX_CHANNELS][MUS_CHANNEL_BUFFER_SAMPLES];
VELLORAN_STATE(snd) float mus_channel_pan[MUS_MAX_CHANNELS];
VELLORAN_STATE(snd) float mus_volume = 1.0f;
VELLORAN_STATE(snd) PatternCell mus_row_cells[MUS_MAX_CHANNELS];
VELLORAN_STATE(snd) bool mus_wide_vectors = true;

// ---- Songs and the playlist (music_song.h) ------------------------------------------------------
VELLORAN_STATE(snd) MusicSong* mus_songs[MUS_MAX_SONGS];
VELLORAN_STATE(snd) int mus_song_count;
VELLORAN_STATE(snd) int mus_playlist_position;
VELLORAN_STATE(snd) int mus_song_loaded;
VELLORAN_STATE(snd) MusicSong* mus_current_song;
VELLORAN_STATE(snd) int mus_song_ended;
// The game's songs.
VELLORAN_STATE(snd) int32_t mus_menu_song = -1;
VELLORAN_STATE(snd)
int32_t mus_table_songs[MUS_MAX_TABLE_SONGS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// ---- Fades, the queued song and the output block (music_stream.h) -------------------------------
VELLORAN_STATE(snd) std::atomic<int32_t> mus_fade_mode{MUS_FADE_NONE};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_volume_limit_bits{std::bit_cast<int32_t>(1.0f)};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_fade_step_bits{std::bit_cast<int32_t>(0.1f)};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_queued_song{-1};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_loop_song{0};
VELLORAN_STATE(snd) int16_t mus_output_block[2 * MUS_BLOCK_FRAMES];
VELLORAN_STATE(snd) int16_t* mus_clip_table;

// ---- The music threads and their ring (music_stream.h) ------------------------------------------
VELLORAN_STATE(snd) std::atomic<int32_t> mus_running{0};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_stop_request{0};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_exit_count{0};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_render_request{0};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_block_ready{0};
VELLORAN_STATE(snd) std::atomic<int32_t> mus_blocks_written{0};
VELLORAN_STATE(snd) IDirectSound8* mus_stream_device;
VELLORAN_STATE(snd) IDirectSoundBuffer* mus_stream_buffer;
VELLORAN_STATE(snd) DWORD mus_stream_write_pos;
VELLORAN_STATE(snd) HANDLE mus_writer_handle;
VELLORAN_STATE(snd) HANDLE mus_mixer_handle;
// Game thread only: whether mus_pause holds the threads.
VELLORAN_STATE(snd) int mus_paused;

// ---- The sound device (sound_device.h) ----------------------------------------------------------
VELLORAN_STATE(snd) IDirectSound8* snd_device = nullptr;
VELLORAN_STATE(snd) int snd_effects_enabled = 0;
// The game's fixed effects.
VELLORAN_STATE(snd) SoundEffect* snd_fx_flips = nullptr;
VELLORAN_STATE(snd) SoundEffect* snd_fx_lancer = nullptr;
VELLORAN_STATE(snd) SoundEffect* snd_fx_bumper = nullptr;
VELLORAN_STATE(snd) SoundEffect* snd_fx_elastic = nullptr;
VELLORAN_STATE(snd) SoundEffect* snd_fx_flipper = nullptr;
// ---- The period tables (music_period.h) ---------------------------------------------------------
VELLORAN_STATE(snd) int mus_period_table[MUS_FINETUNE_ROWS][MUS_PERIOD_NOTES];
// The base curve's storage, filled when the program starts, before the start values are copied.
VELLORAN_STATE(snd) int mus_base_period_storage[MUS_BASE_PERIOD_COUNT];
// The note of every 12-bit MOD period, made with the period table when first asked for: a MOD
// file has 64 cells a row per channel and pattern, and a search of the table for each was most of
// reading one.
VELLORAN_STATE(snd) int16_t mus_note_of_mod_period_lookup[MUS_MOD_PERIOD_LIMIT];
VELLORAN_STATE(snd) bool mus_note_lookup_built = false;

void mus_fill_base_periods();  // music_period.cpp

VELLORAN_STATE_START(snd, mus_fill_base_periods);

// It releases nothing and stops no thread (sound.h): mus_stop and the device's release come first.
void snd_reset_state() { snd_state_start.restore_all(); }
