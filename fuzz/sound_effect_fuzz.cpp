// Sound-effect files on an open sound device (the capture backend, on a scripted window): WAVE
// files (wav_fuzz) and .snd files, Ogg Vorbis or else WAVE (snd_fuzz).
// Built twice: wav_fuzz, and snd_fuzz with FUZZ_SOUND_SND set to 1.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "platform/audio_output.h"
#include "platform/win32_window.h"
#include "sound/sound.h"

#ifndef FUZZ_SOUND_SND
#define FUZZ_SOUND_SND 0
#endif

namespace {

LRESULT fuzz_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

void fuzz_close_device() {
  snd_shutdown();
  plat_window_shutdown();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = fuzz_window_proc;
  window_class.hInstance = plat_module_instance();
  window_class.lpszClassName = "FUZZ";
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, "FUZZ", "Velloran", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                plat_module_instance(), nullptr);
  plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
  plat_audio_capture_set_available(true);
  std::atexit(fuzz_close_device);
  return snd_init(window) == 1 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write_file(FUZZ_SOUND_SND ? "effect.snd" : "effect.wav", data, size);
  SoundEffect* effect = FUZZ_SOUND_SND ? snd_load_effect(path.c_str()) : snd_load_wav(path.c_str());
  snd_free_effect(effect);
  return 0;
}
