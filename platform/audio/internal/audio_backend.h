// Internal to platform/: the interface every sound output backend offers, and the mixer they pull
// their frames from.
#pragma once

#include <cstdint>

#include "platform/audio_output.h"

struct PlatAudioOutput {
  int (*count_devices)(char names[][128], int capacity);
  bool (*open)();  // starts pulling from the mixer
  void (*close)();
};
const PlatAudioOutput* plat_sdl_audio_output();
const PlatAudioOutput* plat_capture_audio_output();
void plat_mixer_render(int16_t* stereo, int frames);
