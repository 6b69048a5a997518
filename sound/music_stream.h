// Music streaming: blocks of 3528 stereo frames (80 ms) rendered from the current song, the music
// volume with its fades and ceiling, the song queue and the playlist advance, and the two threads
// that keep a looping DirectSound buffer of eight blocks fed: the mixer renders a block on request,
// the writer copies it into the ring a bounded distance ahead of the play cursor.
// The values the game thread shares with the two threads are single 32-bit atomics (floats are
// kept as their bit patterns); everything else is touched only by the thread running mus_render.
#pragma once

#include "platform/dsound.h"
#include "platform/win32_types.h"

#include <atomic>
#include <cstdint>

constexpr int MUS_BLOCK_FRAMES = 3528;
constexpr int MUS_BLOCK_BYTES = MUS_BLOCK_FRAMES * 4;
constexpr int MUS_RING_BLOCKS = 8;
constexpr int MUS_RING_FRAMES = MUS_BLOCK_FRAMES * MUS_RING_BLOCKS;
constexpr int MUS_RING_BYTES = MUS_BLOCK_BYTES * MUS_RING_BLOCKS;
constexpr int MUS_CLIP_ENTRIES = 131072;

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
// The hand-over of the one output block between the writer and the mixer.
extern std::atomic<int32_t> mus_render_request;
extern std::atomic<int32_t> mus_block_ready;
// Blocks the writer has put into the ring since mus_start; lets a test know how far it may listen.
extern std::atomic<int32_t> mus_blocks_written;

extern int16_t mus_output_block[2 * MUS_BLOCK_FRAMES];
extern int16_t* mus_clip_table;  // entry k: k - 65536 clamped to -32767..32767

// The device the stream buffer is made on; the game sets it to its open sound device.
extern IDirectSound8* mus_stream_device;
extern IDirectSoundBuffer* mus_stream_buffer;
extern DWORD mus_stream_write_pos;
extern HANDLE mus_writer_handle;
extern HANDLE mus_mixer_handle;

float mus_volume_limit();
float mus_fade_step();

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

// Thread-side operations.
void mus_build_clip_table();
void mus_free_clip_table();
// Timing, channels and position for playing the current song from its start.
void mus_restart_current_song();
// Renders and mixes the next frames (at most one block) into mus_output_block.
int16_t* mus_render(int frames);
void mus_copy_bytes(void* to, const void* from, int count);
void mus_create_stream_buffer(int frames);
void mus_write_stream(const void* bytes, int count);
DWORD mus_writer_thread(void* unused);
DWORD mus_mixer_thread(void* unused);
