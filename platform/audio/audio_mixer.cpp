// The mixer: every playing voice summed in 32 bits and clipped to 16, positions advanced by the
// frames mixed. Mono voices play the same sample on both channels at full level.
#include "platform/audio/internal/audio_mixer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/audio/internal/audio_backend.h"
#include "platform/video/internal/window_backend.h"

namespace {

std::mutex plat_mixer_mutex;
std::vector<PlatVoice*> plat_voices;
std::atomic<bool> plat_mixer_focus{false};

int16_t plat_sample_at(const std::vector<uint8_t>& data, DWORD offset) {
  int16_t sample;
  std::memcpy(&sample, data.data() + offset, sizeof sample);
  return sample;
}

void plat_mix_voice(PlatVoice* voice, int32_t* sums, int frames) {
  for (int frame = 0; frame < frames && voice->playing; frame++) {
    int16_t left = plat_sample_at(voice->data, voice->position);
    int16_t right = voice->channels == 2 ? plat_sample_at(voice->data, voice->position + 2) : left;
    sums[2 * frame] += left;
    sums[2 * frame + 1] += right;
    voice->position += voice->frame_bytes;
    if (voice->position >= voice->playable_bytes) {
      // A one-shot buffer that ends stops and goes back to its start.
      voice->position = 0;
      voice->playing = voice->looping;
    }
  }
}

}  // namespace

std::mutex& plat_mixer_lock() { return plat_mixer_mutex; }

void plat_mixer_add(PlatVoice* voice) {
  std::lock_guard<std::mutex> hold(plat_mixer_mutex);
  plat_voices.push_back(voice);
}

void plat_mixer_remove(PlatVoice* voice) {
  std::lock_guard<std::mutex> hold(plat_mixer_mutex);
  plat_voices.erase(std::remove(plat_voices.begin(), plat_voices.end(), voice), plat_voices.end());
}

void plat_mixer_follow_focus(bool follow) { plat_mixer_focus.store(follow); }

void plat_mixer_render(int16_t* stereo, int frames) {
  if (frames <= 0) return;
  thread_local std::vector<int32_t> sums;
  sums.assign(static_cast<size_t>(frames) * 2, 0);
  {
    std::lock_guard<std::mutex> hold(plat_mixer_mutex);
    for (PlatVoice* voice : plat_voices) plat_mix_voice(voice, sums.data(), frames);
  }
  bool silent = plat_mixer_focus.load() && !plat_app_is_active();
  for (size_t i = 0; i < sums.size(); i++) {
    stereo[i] = silent ? 0 : static_cast<int16_t>(std::clamp<int32_t>(sums[i], -32768, 32767));
  }
}
