// The sound device on the game window and the sound effects: static 16-bit mono 44100 Hz
// buffers, each owned by whoever loaded it. No list of live effects is kept, and releasing the
// device frees no effect: owners free theirs, even after the device is gone.
#pragma once

#include "platform/dsound.h"
#include "sound/sound.h"

int snd_open_device(HWND window);
BOOL snd_count_device_callback(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);
void snd_release_device();

// A new effect of `bytes` bytes, content undefined until filled. When the device is closed or
// refuses the buffer (an empty sound, for one) the record holds no buffer: filling, playing,
// stopping and freeing it are then harmless, as they are for a null effect.
SoundEffect* snd_create_effect(int bytes);
void snd_fill_effect(SoundEffect* effect, const void* data, int bytes);
