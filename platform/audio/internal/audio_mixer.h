// Internal to platform/: the process-wide mixer behind DirectSound buffers. A voice is one
// buffer's samples and play state; every field is guarded by plat_mixer_lock(), which the output
// thread holds while it mixes.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/win32_types.h"

struct PlatVoice {
  std::vector<uint8_t> data;  // 16-bit little-endian PCM, interleaved when stereo
  int channels = 1;
  DWORD frame_bytes = 2;
  DWORD playable_bytes = 0;  // whole frames only
  bool playing = false;
  bool looping = false;
  DWORD position = 0;  // byte offset of the next frame to play
};

std::mutex& plat_mixer_lock();
void plat_mixer_add(PlatVoice* voice);
void plat_mixer_remove(PlatVoice* voice);
// While set, the output is silent whenever the application's window is inactive.
void plat_mixer_follow_focus(bool follow);
