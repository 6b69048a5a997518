// The capture output: no device thread; a test pulls mixed frames and so advances the clock.
#include <atomic>
#include <cstring>

#include "platform/audio/internal/audio_backend.h"

namespace {

// Offers the mixer an output with no thread of its own: sound moves on only when
// plat_audio_capture_pull is called, and only between the table's open and close calls. Two
// independent atomic flags hold whether a device is offered and whether one is open, so
// withdrawing the device makes later opens fail but leaves an open one pulling.
std::atomic<bool> plat_capture_available{true};
std::atomic<bool> plat_capture_open{false};

int plat_capture_count(char names[][128], int capacity) {
  if (!plat_capture_available.load() || capacity < 1) return 0;
  std::strcpy(names[0], "Capture output");
  return 1;
}

bool plat_capture_start() {
  if (!plat_capture_available.load()) return false;
  plat_capture_open.store(true);
  return true;
}

void plat_capture_stop() { plat_capture_open.store(false); }

const PlatAudioOutput plat_capture_output = {plat_capture_count, plat_capture_start,
                                             plat_capture_stop};

}  // namespace

const PlatAudioOutput* plat_capture_audio_output() { return &plat_capture_output; }

bool plat_audio_capture_pull(int16_t* stereo, int frames) {
  // Returning before the render leaves the caller's buffer unwritten and every voice where it was.
  if (!plat_capture_open.load()) return false;
  plat_mixer_render(stereo, frames);
  return true;
}

void plat_audio_capture_set_available(bool available) { plat_capture_available.store(available); }
