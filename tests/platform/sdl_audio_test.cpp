// DirectSound through SDL2 audio: the disk driver writes the real output to a file, and a
// driver that does not exist leaves the game without a device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio_output.h"
#include "platform/dsound.h"
#include "platform/win32_time.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

BOOL count_devices(LPGUID guid, LPCSTR, LPCSTR, LPVOID context) {
  if (guid) ++*static_cast<int*>(context);
  return TRUE;
}

TEST(SdlAudioTest, DiskDriverWritesTheBufferPlayed) {
  const TempFolder folder("disk");
  const fs::path file = folder / "output.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  plat_audio_select_backend(PLAT_AUDIO_SDL);
  int devices = 0;
  DirectSoundEnumerateA(count_devices, &devices);
  EXPECT_GE(devices, 1);

  IDirectSound8* device = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
  // Half a second, so that a poll delayed by a loaded machine still sees the cursor move.
  const int frames = 22050;
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  DSBUFFERDESC description = {sizeof description, 0xE2, frames * 2, 0, &format, GUID_NULL};
  IDirectSoundBuffer* effect = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(&description, &effect, nullptr), DS_OK);
  void *region1, *region2;
  DWORD bytes1, bytes2;
  ASSERT_EQ(effect->Lock(0, frames * 2, &region1, &bytes1, &region2, &bytes2, 0), DS_OK);
  std::vector<int16_t> samples(frames, 4321);
  std::memcpy(region1, samples.data(), bytes1);
  effect->Unlock(region1, bytes1, region2, bytes2);
  effect->Play(0, 0, 0);

  // The cursor leaves 0 while playing and returns to it when the effect has ended.
  bool moved = false;
  DWORD play = 0, write = 0;
  for (int waited = 0; waited < 3000; waited += 5) {
    effect->GetCurrentPosition(&play, &write);
    if (play != 0) moved = true;
    if (moved && play == 0) break;
    Sleep(5);
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(play, 0u);
  Sleep(60);  // let the driver write what it has mixed
  effect->Release();
  EXPECT_EQ(device->Release(), 0u);  // closes the device and its file

  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> output(bytes.size() / 2);
  std::memcpy(output.data(), bytes.data(), output.size() * 2);
  size_t run = 0, longest = 0;
  for (size_t i = 0; i + 1 < output.size(); i += 2) {
    run = (output[i] == 4321 && output[i + 1] == 4321) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_EQ(longest, size_t(frames)) << "written samples: " << output.size();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

TEST(SdlAudioTest, MissingDriverMeansNoDeviceAndCreationFails) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  plat_audio_select_backend(PLAT_AUDIO_SDL);
  int devices = 0;
  EXPECT_EQ(DirectSoundEnumerateA(count_devices, &devices), DS_OK);
  EXPECT_EQ(devices, 0);
  IDirectSound8* device = nullptr;
  EXPECT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(device, nullptr);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
