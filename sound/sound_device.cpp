// The sound device and the static sound effects made on it. Without a device, or after one was
// refused, effects are still made, empty, and every operation on them does nothing, so the game
// runs silent with the same calls.
#include "sound/internal/sound_device.h"

#include <cstring>

int snd_init(HWND window) {
  if (!snd_open_device(window)) return -1;
  snd_effects_enabled = 1;
  return 1;
}

BOOL snd_count_device_callback(LPGUID guid, LPCSTR, LPCSTR, LPVOID context) {
  // The primary driver comes first with a null GUID and is not a device of its own.
  if (guid) (*static_cast<int*>(context))++;
  return TRUE;
}

int snd_open_device(HWND window) {
  int device_count = 0;
  DirectSoundEnumerateA(snd_count_device_callback, &device_count);
  if (device_count <= 0) return 0;
  IDirectSound8* device = nullptr;
  if (FAILED(DirectSoundCreate8(nullptr, &device, nullptr))) return 0;
  snd_device = device;
  if (FAILED(snd_device->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
    // A refused device is not kept: the game then runs silent with the device closed.
    snd_release_device();
    return 0;
  }
  return 1;
}

void snd_release_device() {
  if (!snd_device) return;
  snd_device->Release();
  snd_device = nullptr;
}

SoundEffect* snd_create_effect(int bytes) {
  SoundEffect* effect = new SoundEffect{nullptr, nullptr};
  if (!snd_device || bytes <= 0) return effect;
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, snd_sample_rate, snd_sample_rate * 2, 2, 16, 0};
  DSBUFFERDESC description = {
      sizeof description,
      DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME,
      static_cast<DWORD>(bytes),
      0,
      &format,
      GUID_NULL};
  if (FAILED(snd_device->CreateSoundBuffer(&description, &effect->buffer, nullptr))) {
    effect->buffer = nullptr;
    return effect;
  }
  void* buffer8 = nullptr;
  if (FAILED(effect->buffer->QueryInterface(IID_IDirectSoundBuffer8, &buffer8))) {
    effect->buffer->Release();
    effect->buffer = nullptr;
    return effect;
  }
  effect->buffer8 = static_cast<IDirectSoundBuffer8*>(buffer8);
  return effect;
}

void snd_fill_effect(SoundEffect* effect, const void* data, int bytes) {
  if (!effect || !effect->buffer8 || bytes <= 0) return;
  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (FAILED(effect->buffer8->Lock(0, static_cast<DWORD>(bytes), &region1, &bytes1, &region2,
                                   &bytes2, 0)))
    return;
  // Only the first region is written; a count beyond the buffer cannot spill past it.
  DWORD copied = bytes1 < static_cast<DWORD>(bytes) ? bytes1 : static_cast<DWORD>(bytes);
  std::memcpy(region1, data, copied);
  effect->buffer8->Unlock(region1, bytes1, region2, bytes2);
}

void snd_play_effect(SoundEffect* effect, int loop) {
  if (snd_effects_enabled != 1 || !effect || !effect->buffer8) return;
  effect->buffer8->Stop();
  effect->buffer8->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
}

void snd_stop_effect(SoundEffect* effect) {
  if (effect && effect->buffer8) effect->buffer8->Stop();
}

void snd_free_effect(SoundEffect* effect) {
  if (!effect) return;
  if (effect->buffer8) effect->buffer8->Release();
  if (effect->buffer) effect->buffer->Release();
  delete effect;
}

void snd_shutdown() { snd_release_device(); }
