// Music streaming: blocks of 3528 stereo frames (80 ms) rendered from the current song, the music
// volume with its fades and ceiling, the song queue and the playlist advance, and the two threads
// that keep a looping DirectSound buffer of eight blocks fed: the mixer renders a block on request,
// the writer copies it into the ring a bounded distance ahead of the play cursor.
// The values the game thread shares with the two threads are single 32-bit atomics (floats are
// kept as their bit patterns); everything else is touched only by the thread running mus_render.
#pragma once

#include "platform/dsound.h"
#include "platform/win32_types.h"
#include "sound/sound.h"

#include <atomic>
#include <cstdint>

constexpr int MUS_BLOCK_BYTES = MUS_BLOCK_FRAMES * 4;
constexpr int MUS_RING_BLOCKS = 8;
constexpr int MUS_RING_FRAMES = MUS_BLOCK_FRAMES * MUS_RING_BLOCKS;
constexpr int MUS_RING_BYTES = MUS_BLOCK_BYTES * MUS_RING_BLOCKS;
constexpr int MUS_CLIP_ENTRIES = 131072;

// The hand-over of the one output block between the writer and the mixer.
extern std::atomic<int32_t> mus_render_request;
extern std::atomic<int32_t> mus_block_ready;

extern int16_t mus_output_block[2 * MUS_BLOCK_FRAMES];
extern int16_t* mus_clip_table;  // entry k: k - 65536 clamped to -32767..32767

extern IDirectSoundBuffer* mus_stream_buffer;
extern DWORD mus_stream_write_pos;
extern HANDLE mus_writer_handle;
extern HANDLE mus_mixer_handle;

float mus_volume_limit();
float mus_fade_step();

void mus_copy_bytes(void* to, const void* from, int count);
void mus_create_stream_buffer(int frames);
void mus_write_stream(const void* bytes, int count);
DWORD mus_writer_thread(void* unused);
DWORD mus_mixer_thread(void* unused);
