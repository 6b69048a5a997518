// The SDL2 audio output: a 44100 Hz 16-bit stereo device whose callback pulls from the mixer.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/audio/internal/audio_backend.h"

#include "platform/diagnostics.h"

namespace {

// Lets SDL drive the mixer: opening starts the audio subsystem, opens the default device and
// unpauses it, after which SDL's callback asks for frames until close. Counting is a separate
// probe that starts the subsystem and quits it before returning. SDL counts subsystem starts, so
// each successful start needs its one quit.
SDL_AudioDeviceID plat_sdl_audio_device = 0;

void plat_sdl_audio_callback(void*, Uint8* stream, int length) {
  // A frame is two channels of two bytes, so a request for 512 frames arrives as 2048 bytes.
  plat_mixer_render(reinterpret_cast<int16_t*>(stream), length / 4);
}

SDL_AudioSpec plat_sdl_wanted_spec() {
  SDL_AudioSpec wanted = {};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 512;
  wanted.callback = plat_sdl_audio_callback;
  return wanted;
}

void plat_sdl_audio_quit() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Shuts SDL down completely only when no other subsystem, such as video, is still running.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Some drivers list no device yet open their default one: that one then counts.
int plat_sdl_audio_count(char names[][128], int capacity) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  int count = 0;
  int listed = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < listed && count < capacity; i++) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    std::snprintf(names[count++], 128, "%s", name ? name : "Audio output");
  }
  if (count == 0 && capacity > 0) {
    SDL_AudioSpec wanted = plat_sdl_wanted_spec();
    wanted.callback = nullptr;  // queued mode: nothing is pulled while probing
    SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (probe != 0) {
      SDL_CloseAudioDevice(probe);
      std::snprintf(names[count++], 128, "%s", "System audio output device");
    }
  }
  plat_sdl_audio_quit();
  return count;
}

bool plat_sdl_audio_open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    plat_printf("velloran: no sound: %s", SDL_GetError());
    return false;
  }
  SDL_AudioSpec wanted = plat_sdl_wanted_spec();
  // With no changes allowed, SDL converts for the hardware itself, and the callback can rely on
  // the wanted format.
  plat_sdl_audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (plat_sdl_audio_device == 0) {
    plat_printf("velloran: no sound: %s", SDL_GetError());
    plat_sdl_audio_quit();
    return false;
  }
  // SDL opens devices paused; without this call the callback would not run.
  SDL_PauseAudioDevice(plat_sdl_audio_device, 0);
  return true;
}

void plat_sdl_audio_close() {
  if (plat_sdl_audio_device == 0) return;
  SDL_CloseAudioDevice(plat_sdl_audio_device);
  plat_sdl_audio_device = 0;
  plat_sdl_audio_quit();
}

const PlatAudioOutput plat_sdl_output = {plat_sdl_audio_count, plat_sdl_audio_open,
                                         plat_sdl_audio_close};

}  // namespace

const PlatAudioOutput* plat_sdl_audio_output() { return &plat_sdl_output; }
