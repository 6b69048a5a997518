// DirectSound 8 objects over the process-wide mixer.
#include "platform/dsound.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/audio/internal/audio_backend.h"
#include "platform/audio/internal/audio_mixer.h"
#include "platform/system/internal/com_object.h"
#include "platform/system/internal/environment.h"
#include "platform/win32_thread.h"

namespace {

// Turns DirectSound calls into changes to voices that the process-wide mixer reads. A device
// object opens the chosen output when it is the first and closes it when it is the last. Each
// buffer object owns one voice, which joins the mixer at creation and leaves it on last release.
// Samples travel from the caller through Lock's staging copy and Unlock into the voice, and the
// mixer lock guards the voice against the output thread.
const PlatAudioOutput* plat_output = nullptr;
int plat_open_devices = 0;  // game thread only, as DirectSound objects are created there

const PlatAudioOutput* plat_audio_output() {
  // The environment is read only if plat_audio_select_backend has not chosen already, and the
  // answer is kept for later calls.
  if (!plat_output) {
    bool capture = plat_env_audio() == PLAT_AUDIO_CHOICE_CAPTURE;
    plat_output = capture ? plat_capture_audio_output() : plat_sdl_audio_output();
  }
  return plat_output;
}

// How far ahead of the play cursor writing is safe (DirectSound keeps a similar lead).
constexpr DWORD PLAT_WRITE_LEAD_FRAMES = 441;

struct PlatSoundBuffer final : PlatComObject<PlatSoundBuffer, IDirectSoundBuffer8,
                                             IID_IDirectSoundBuffer, IID_IDirectSoundBuffer8> {
  PlatVoice voice;
  std::vector<uint8_t> staging;  // what Lock hands out; Unlock copies it in under the mixer lock
  // One lock at a time: a second Lock is refused until Unlock has accepted the first one's
  // regions.
  bool locked = false;
  DWORD lock_offset = 0, lock_bytes1 = 0, lock_bytes2 = 0;

  // The mixer's list holds a raw pointer to this voice, so it must be taken out with the object.
  // The removal takes the mixer lock and so waits for a mix in progress.
  void last_release() { plat_mixer_remove(&voice); }

  // Expects the caller to hold the mixer lock and takes none itself, since locking a std::mutex
  // twice on one thread is undefined. A stopped voice has no lead. A playing stereo voice at byte
  // 3000 of 4096 gives (3000 + 441 * 4) % 4096 = 668.
  DWORD write_cursor_locked() const {
    if (!voice.playing) return voice.position;
    DWORD size = static_cast<DWORD>(voice.data.size());
    return static_cast<DWORD>((voice.position + PLAT_WRITE_LEAD_FRAMES * voice.frame_bytes) % size);
  }

  HRESULT GetCurrentPosition(LPDWORD play_cursor, LPDWORD write_cursor) override {
    plat_thread_checkpoint();
    // Both cursors are read under one hold, so they describe the same moment of the mix.
    std::lock_guard<std::mutex> hold(plat_mixer_lock());
    if (play_cursor) *play_cursor = voice.position;
    if (write_cursor) *write_cursor = write_cursor_locked();
    return DS_OK;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* region1, LPDWORD bytes1, LPVOID* region2,
               LPDWORD bytes2, DWORD flags) override {
    plat_thread_checkpoint();
    if (!region1 || !bytes1 || locked) return DSERR_INVALIDPARAM;
    DWORD size = static_cast<DWORD>(voice.data.size());
    std::lock_guard<std::mutex> hold(plat_mixer_lock());
    // The flags replace the caller's offset and size, so they are applied before the range check.
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = write_cursor_locked();
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // With bytes no larger than the buffer, a request wraps at most once: 300 bytes at offset 800
    // of 1000 give 200 at the end and 100 from the start.
    DWORD first = std::min(bytes, size - offset);
    DWORD wrapped = bytes - first;
    // Refused before anything is marked locked, so the caller can simply try again.
    if (wrapped > 0 && (!region2 || !bytes2)) return DSERR_INVALIDPARAM;
    // Staging starts from the current samples, so bytes the caller leaves untouched go back
    // unchanged on Unlock.
    std::memcpy(staging.data() + offset, voice.data.data() + offset, first);
    std::memcpy(staging.data(), voice.data.data(), wrapped);
    *region1 = staging.data() + offset;
    *bytes1 = first;
    if (region2) *region2 = wrapped ? staging.data() : nullptr;
    if (bytes2) *bytes2 = wrapped;
    locked = true;
    lock_offset = offset;
    lock_bytes1 = first;
    lock_bytes2 = wrapped;
    return DS_OK;
  }

  HRESULT Unlock(LPVOID region1, DWORD bytes1, LPVOID region2, DWORD bytes2) override {
    // The pointers must be those Lock handed out. A refused call leaves the lock in force, so
    // Unlock can be repeated with the right ones.
    if (!locked || region1 != staging.data() + lock_offset ||
        (bytes2 > 0 && region2 != staging.data())) {
      return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(plat_mixer_lock());
    // The caller may commit less than it locked; a larger count is cut to the locked length, which
    // keeps the copy inside both arrays.
    std::memcpy(voice.data.data() + lock_offset, region1, std::min(bytes1, lock_bytes1));
    if (region2) std::memcpy(voice.data.data(), region2, std::min(bytes2, lock_bytes2));
    locked = false;
    return DS_OK;
  }

  // Leaves the position alone, so a stopped voice resumes where it was and a finished one-shot
  // starts again from 0. On a voice already playing, only the looping choice can change.
  HRESULT Play(DWORD reserved, DWORD, DWORD flags) override {
    if (reserved != 0) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(plat_mixer_lock());
    voice.playing = true;
    voice.looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }

  HRESULT Stop() override {
    std::lock_guard<std::mutex> hold(plat_mixer_lock());
    voice.playing = false;
    return DS_OK;
  }

  // Buffers live in memory the layer owns: they are never lost, so there is nothing to restore.
  HRESULT Restore() override { return DS_OK; }
};

// The mixer adds samples without converting rate or width, so only 16-bit PCM at 44100 Hz passes.
// The derived fields must agree too: stereo needs a block of 4 and 176400 bytes a second, mono 2
// and 88200.
HRESULT plat_check_format(const WAVEFORMATEX* format) {
  if (!format) return DSERR_INVALIDPARAM;
  bool pcm16 = format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 16 &&
               (format->nChannels == 1 || format->nChannels == 2);
  if (!pcm16 || format->nSamplesPerSec != 44100 || format->nBlockAlign != format->nChannels * 2 ||
      format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign) {
    return DSERR_BADFORMAT;
  }
  return DS_OK;
}

struct PlatSoundDevice final : PlatComObject<PlatSoundDevice, IDirectSound8, IID_IDirectSound8> {
  void last_release() {
    // Matches the count taken in DirectSoundCreate8; the next device created after this opens the
    // output again.
    if (--plat_open_devices == 0) plat_audio_output()->close();
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC description, IDirectSoundBuffer** out,
                            LPUNKNOWN outer) override {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    // Older callers pass the record without its last field.
    if (!description || description->dwSize < offsetof(DSBUFFERDESC, guid3DAlgorithm)) {
      return DSERR_INVALIDPARAM;
    }
    if (description->dwFlags & (DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D)) return DSERR_UNSUPPORTED;
    if (description->dwBufferBytes < DSBSIZE_MIN || description->dwBufferBytes > DSBSIZE_MAX) {
      return DSERR_INVALIDPARAM;
    }
    HRESULT format = plat_check_format(description->lpwfxFormat);
    if (FAILED(format)) return format;
    PlatSoundBuffer* buffer = new PlatSoundBuffer;
    DWORD size = description->dwBufferBytes;
    // Zero is silence in signed 16-bit PCM, so a buffer played before it is filled makes no sound.
    buffer->voice.data.assign(size, 0);
    buffer->voice.channels = description->lpwfxFormat->nChannels;
    buffer->voice.frame_bytes = description->lpwfxFormat->nBlockAlign;
    // Drops a partial frame at the end, over which the mixer would read past the data: 1002 bytes
    // of stereo leave 1000 playable.
    buffer->voice.playable_bytes = size - size % buffer->voice.frame_bytes;
    // The same size as the voice data, so one offset serves both arrays.
    buffer->staging.assign(size, 0);
    // Added once its fields are set, because the output thread may visit the voice at once.
    plat_mixer_add(&buffer->voice);
    *out = buffer;
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    plat_mixer_follow_focus(true);  // buffers without global focus go quiet with the window
    return DS_OK;
  }
};

}  // namespace

void plat_audio_select_backend(PlatAudioBackendKind kind) {
  // A change while devices are open would send the final close to a backend that was never opened.
  if (plat_open_devices > 0) return;
  plat_output = kind == PLAT_AUDIO_CAPTURE ? plat_capture_audio_output() : plat_sdl_audio_output();
  plat_mixer_follow_focus(false);
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  // The default device comes first, with a null GUID. A zero return from the callback ends the
  // enumeration, which still counts as success.
  if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
  char names[16][128];
  int count = plat_audio_output()->count_devices(names, 16);
  for (int i = 0; i < count; i++) {
    // The index plus one tells the entries apart. DirectSoundCreate8 ignores the GUID it is given,
    // so every choice leads to the same output.
    GUID guid = {
        0x56454C4C, 0x534F, static_cast<uint16_t>(i + 1), {0x55, 0x4E, 0x44, 0, 0, 0, 0, 0}};
    if (!callback(&guid, names[i], "velloran", context)) break;
  }
  return DS_OK;
}

HRESULT DirectSoundCreate8(LPCGUID, LPDIRECTSOUND8* out, LPUNKNOWN outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  // Only the first device opens the output. On failure the count stays 0 and the caller's pointer
  // stays null.
  if (plat_open_devices == 0 && !plat_audio_output()->open()) return DSERR_NODRIVER;
  plat_open_devices++;
  *out = new PlatSoundDevice;
  return DS_OK;
}
