// Where the mixed sound of the DirectSound layer goes: SDL2 audio (its drivers chosen as SDL
// chooses them, SDL_AUDIODRIVER included), or the capture backend, whose clock only a test
// advances by pulling mixed frames. Chosen once, before the first DirectSound call:
// VELLORAN_AUDIO=capture picks the capture backend; tests pick explicitly.
#pragma once

#include <cstdint>

enum PlatAudioBackendKind { PLAT_AUDIO_SDL, PLAT_AUDIO_CAPTURE };
void plat_audio_select_backend(PlatAudioBackendKind kind);

// Capture backend: mixes the next frames (interleaved stereo, left first), advancing every
// playing buffer as an output device would. False, with no time passing, while no device is open.
bool plat_audio_capture_pull(int16_t* stereo, int frames);
// Capture backend: whether it offers an output device (false: enumeration finds none and
// DirectSoundCreate8 fails, as on a machine without sound).
void plat_audio_capture_set_available(bool available);
