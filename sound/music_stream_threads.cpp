// The two music threads and the ring they feed: the mixer renders a block whenever the writer
// asks, the writer copies finished blocks into a looping buffer of eight blocks, at most four
// ahead of the play cursor. Every wait also ends on the stop request, so mus_stop returns
// promptly whether the threads are paused, the device has stopped consuming or no song plays.
#include "sound/internal/music_stream.h"

#include "platform/win32_thread.h"
#include "platform/win32_time.h"
#include "sound/internal/music_period.h"
#include "sound/internal/music_player.h"
#include "sound/internal/music_song.h"

#include <algorithm>
#include <cstring>
#include <thread>

// Game thread only: whether mus_pause holds the threads (snd_state.cpp).
extern int mus_paused;

static bool stop_requested() { return mus_stop_request.load(std::memory_order_relaxed) != 0; }

static DWORD play_cursor() {
  DWORD play = 0, write = 0;
  if (mus_stream_buffer) mus_stream_buffer->GetCurrentPosition(&play, &write);
  return play;
}

void mus_create_stream_buffer(int frames) {
  mus_stream_write_pos = 0;
  if (!mus_stream_device) return;
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  DSBUFFERDESC description = {36,
                              DSBCAPS_STATIC | DSBCAPS_GETCURRENTPOSITION2,
                              static_cast<DWORD>(frames * 4),
                              0,
                              &format,
                              GUID_NULL};
  mus_stream_buffer = nullptr;
  mus_stream_device->CreateSoundBuffer(&description, &mus_stream_buffer, nullptr);
  if (!mus_stream_buffer) return;
  void *region1 = nullptr, *region2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (mus_stream_buffer->Lock(0, 0, &region1, &bytes1, &region2, &bytes2, DSBLOCK_ENTIREBUFFER) ==
      DS_OK) {
    memset(region1, 0, bytes1);
    mus_stream_buffer->Unlock(region1, bytes1, region2, bytes2);
  }
}

// Bytes free for writing between the write position and the play cursor; the whole ring when
// the two meet.
static DWORD free_distance() {
  const DWORD distance = (play_cursor() + MUS_RING_BYTES - mus_stream_write_pos) % MUS_RING_BYTES;
  return distance == 0 ? MUS_RING_BYTES : distance;
}

void mus_write_stream(const void* bytes, int count) {
  while (free_distance() < static_cast<DWORD>(4 * count) && !stop_requested()) Sleep(1);
  if (stop_requested() || !mus_stream_buffer) return;
  void *region1 = nullptr, *region2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  HRESULT locked =
      mus_stream_buffer->Lock(mus_stream_write_pos, count, &region1, &bytes1, &region2, &bytes2, 0);
  if (locked == DSERR_BUFFERLOST) {
    mus_stream_buffer->Restore();
    locked = mus_stream_buffer->Lock(mus_stream_write_pos, count, &region1, &bytes1, &region2,
                                     &bytes2, 0);
  }
  if (locked == DS_OK) {
    const int first = std::min(static_cast<int>(bytes1), count);
    mus_copy_bytes(region1, bytes, first);
    mus_copy_bytes(region2, static_cast<const uint8_t*>(bytes) + first,
                   std::min(static_cast<int>(bytes2), count - first));
    mus_stream_buffer->Unlock(region1, bytes1, region2, bytes2);
  }
  // A block that could not be locked is skipped, so the ring keeps its timing.
  mus_stream_write_pos = (mus_stream_write_pos + static_cast<DWORD>(count)) % MUS_RING_BYTES;
}

static void count_out() { mus_exit_count.fetch_add(1, std::memory_order_release); }

static void wait_for_half_ring() {
  // Polled without sleeping so the first block lands on time; yielding keeps a loaded machine
  // responsive. A buffer that never plays holds the writer here only until the stop request.
  while (play_cursor() < static_cast<DWORD>(MUS_RING_BYTES / 2) && !stop_requested()) {
    plat_thread_checkpoint();
    std::this_thread::yield();
  }
}

static void write_next_block() {
  while (mus_block_ready.load(std::memory_order_acquire) == 0 && !stop_requested()) Sleep(1);
  if (stop_requested()) return;
  mus_write_stream(mus_output_block, MUS_BLOCK_BYTES);
  if (stop_requested()) return;
  mus_blocks_written.fetch_add(1, std::memory_order_release);
  mus_block_ready.store(0, std::memory_order_relaxed);
  mus_render_request.store(1, std::memory_order_release);
  Sleep(70);
}

DWORD mus_writer_thread(void*) {
  mus_buffered_frames = 0;
  if (mus_running.load(std::memory_order_relaxed) == 1) mus_render(MUS_BLOCK_FRAMES);
  if (mus_stream_buffer) mus_stream_buffer->Play(0, 0, DSBPLAY_LOOPING);
  mus_stream_write_pos = 0;
  wait_for_half_ring();
  mus_block_ready.store(1, std::memory_order_release);
  while (!stop_requested()) {
    if (mus_running.load(std::memory_order_relaxed) == 1) {
      write_next_block();
    } else {
      Sleep(10);
    }
  }
  count_out();
  return 0;
}

DWORD mus_mixer_thread(void*) {
  while (!stop_requested()) {
    if (mus_render_request.load(std::memory_order_acquire) == 1) {
      mus_render(MUS_BLOCK_FRAMES);
      mus_render_request.store(0, std::memory_order_relaxed);
      mus_block_ready.store(1, std::memory_order_release);
    }
    Sleep(1);
  }
  count_out();
  return 0;
}

void mus_start() {
  mus_buffered_frames = 0;
  mus_build_period_table();
  mus_build_clip_table();
  mus_create_stream_buffer(MUS_RING_FRAMES);
  mus_running.store(0, std::memory_order_relaxed);
  memset(mus_channel_buffers, 0, sizeof mus_channel_buffers);
  mus_restart_current_song();
  mus_running.store(1, std::memory_order_relaxed);
  mus_stop_request.store(0, std::memory_order_relaxed);
  mus_render_request.store(0, std::memory_order_relaxed);
  mus_block_ready.store(0, std::memory_order_relaxed);
  mus_blocks_written.store(0, std::memory_order_relaxed);
  mus_queued_song.store(-1, std::memory_order_relaxed);
  mus_paused = 0;
  mus_writer_handle = CreateThread(nullptr, 0, mus_writer_thread, nullptr, 0, nullptr);
  SetThreadPriority(mus_writer_handle, THREAD_PRIORITY_HIGHEST);
  mus_mixer_handle = CreateThread(nullptr, 0, mus_mixer_thread, nullptr, 0, nullptr);
  SetThreadPriority(mus_mixer_handle, THREAD_PRIORITY_HIGHEST);
}

static int started_threads() { return (mus_writer_handle ? 1 : 0) + (mus_mixer_handle ? 1 : 0); }

void mus_stop() {
  // Paused threads could never see the request: they are let go first.
  if (mus_paused) mus_resume();
  mus_exit_count.store(0, std::memory_order_relaxed);
  mus_stop_request.store(1, std::memory_order_relaxed);
  const int threads = started_threads();
  while (mus_exit_count.load(std::memory_order_acquire) < threads) Sleep(1);
  mus_writer_handle = nullptr;
  mus_mixer_handle = nullptr;
  mus_free_playlist();
  mus_free_clip_table();
  if (mus_stream_buffer) {
    mus_stream_buffer->Stop();
    mus_stream_buffer->Release();
    mus_stream_buffer = nullptr;
  }
  mus_running.store(0, std::memory_order_relaxed);
}

void mus_pause() {
  if (!mus_writer_handle || !mus_mixer_handle || mus_paused) return;
  SuspendThread(mus_writer_handle);
  SuspendThread(mus_mixer_handle);
  mus_paused = 1;
}

void mus_resume() {
  if (!mus_writer_handle || !mus_mixer_handle || !mus_paused) return;
  ResumeThread(mus_writer_handle);
  ResumeThread(mus_mixer_handle);
  SetThreadPriority(mus_writer_handle, THREAD_PRIORITY_HIGHEST);
  SetThreadPriority(mus_mixer_handle, THREAD_PRIORITY_HIGHEST);
  mus_paused = 0;
}
