// DirectSound over the mixer, heard through the capture backend: a test pulls mixed frames and
// checks them sample by sample.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio_output.h"
#include "platform/dsound.h"
#include "platform/input_script.h"
#include "platform/win32_window.h"
#include "tests/support/com_answers.h"
#include "tests/support/test_window.h"

namespace {

// The fixture opens a scripted window, starts the audio capture and creates a device on that
// window, and the tests then play buffers made by make_buffer. Sound moves on by the frames a test
// takes with pull, not by the clock, so samples and cursors can be compared exactly. Buffers from
// make_buffer are recorded in a list that TearDown releases before the device. A test that gives
// up the device or a buffer itself must therefore also clear the pointer or the list.
class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = test_window_open(PLAT_WINDOW_SCRIPTED, "APP", 640, 480);
    test_audio_capture_start();
    ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
    ASSERT_EQ(device->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
  }
  void TearDown() override {
    for (IDirectSoundBuffer* buffer : buffers) buffer->Release();
    // Null when a test has released the device itself, or when SetUp failed before creating it.
    if (device) device->Release();
    plat_window_shutdown();
  }

  // A buffer of the game's format holding the samples given (interleaved when stereo).
  IDirectSoundBuffer* make_buffer(int channels, const std::vector<int16_t>& samples,
                                  DWORD flags = DSBCAPS_STATIC | 0xE0) {
    // The byte rate and the block size follow from 16-bit samples: stereo gives 44100 * 2 * 2 =
    // 176400 bytes per second and 4 bytes per frame.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM,
                           static_cast<WORD>(channels),
                           44100,
                           44100u * 2 * channels,
                           static_cast<WORD>(2 * channels),
                           16,
                           0};
    // The size is in bytes, two per sample, so 100 samples make a buffer of 200 bytes.
    DSBUFFERDESC description = {
        sizeof description, flags, static_cast<DWORD>(samples.size() * 2), 0, &format, GUID_NULL};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
    if (!buffer) return nullptr;
    void *region1, *region2;
    DWORD bytes1, bytes2;
    // A lock of the whole buffer from offset 0 does not wrap, so the first region holds it all and
    // the second has no bytes.
    EXPECT_EQ(buffer->Lock(0, description.dwBufferBytes, &region1, &bytes1, &region2, &bytes2, 0),
              DS_OK);
    EXPECT_EQ(bytes1, description.dwBufferBytes);
    EXPECT_EQ(bytes2, 0u);
    std::memcpy(region1, samples.data(), bytes1);
    EXPECT_EQ(buffer->Unlock(region1, bytes1, region2, bytes2), DS_OK);
    buffers.push_back(buffer);
    return buffer;
  }

  std::vector<int16_t> pull(int frames) {
    // Two samples per frame, left then right. The -1 filling lets a frame the mixer did not write
    // stand out from silence.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, -1);
    EXPECT_TRUE(plat_audio_capture_pull(out.data(), frames));
    return out;
  }

  // The cursor is in bytes, not frames: a mono frame counts 2 and a stereo frame 4.
  DWORD play_cursor(IDirectSoundBuffer* buffer) {
    DWORD play = 0, write = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    return play;
  }

  // Values run from 1 to count, so a sample tells which frame it came from and cannot be mistaken
  // for silence.
  static std::vector<int16_t> ramp(int count) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) samples[size_t(i)] = static_cast<int16_t>(i + 1);
    return samples;
  }

  HWND window = nullptr;
  IDirectSound8* device = nullptr;
  std::vector<IDirectSoundBuffer*> buffers;
};

TEST_F(DirectSoundTest, ConstantBuffersPlayAtExactGainMonoOnBothChannels) {
  IDirectSoundBuffer* mono = make_buffer(1, std::vector<int16_t>(100, 1234));
  IDirectSoundBuffer* stereo = make_buffer(2, {1000, -2000, 1000, -2000, 1000, -2000});
  ASSERT_EQ(mono->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::vector<int16_t> out = pull(50);
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 1234) << i;
  // Stopped before the stereo buffer starts, as its 1234 would otherwise be added to the samples
  // compared next.
  mono->Stop();
  stereo->Play(0, 0, 0);
  // The buffer has three stereo frames, so the fourth frame pulled is silent.
  out = pull(4);
  EXPECT_EQ(out, (std::vector<int16_t>{1000, -2000, 1000, -2000, 1000, -2000, 0, 0}));
}

TEST_F(DirectSoundTest, OneShotEndsAtPositionZeroAndLoopingWraps) {
  IDirectSoundBuffer* effect = make_buffer(1, ramp(100));
  effect->Play(0, 0, 0);
  std::vector<int16_t> out = pull(150);
  // The even indexes are the left channel. Frames 0 to 99 give 1 to 100, and the 50 frames after
  // the end give 0.
  for (int f = 0; f < 150; f++) ASSERT_EQ(out[2 * size_t(f)], f < 100 ? f + 1 : 0) << f;
  EXPECT_EQ(play_cursor(effect), 0u);
  effect->Play(0, 0, 0);  // a finished effect plays again from its start
  EXPECT_EQ(pull(1)[0], 1);
  effect->Stop();

  IDirectSoundBuffer* loop = make_buffer(1, ramp(100));
  loop->Play(0, 0, DSBPLAY_LOOPING);
  out = pull(250);
  for (int f = 0; f < 250; f++) ASSERT_EQ(out[2 * size_t(f)], f % 100 + 1) << f;
  // 250 frames over a loop of 100 end 50 frames into the third pass, at 2 bytes each.
  EXPECT_EQ(play_cursor(loop), 50u * 2);
}

TEST_F(DirectSoundTest, StopKeepsThePositionAndPlayContinuesFromIt) {
  IDirectSoundBuffer* effect = make_buffer(1, ramp(100));
  effect->Play(0, 0, 0);
  pull(30);
  effect->Stop();
  EXPECT_EQ(pull(10), std::vector<int16_t>(20, 0));
  // The 30 frames played are 60 bytes; the 10 frames pulled while stopped did not move the cursor.
  EXPECT_EQ(play_cursor(effect), 60u);
  effect->Stop();  // stopping a stopped buffer changes nothing
  effect->Play(0, 0, 0);
  std::vector<int16_t> out = pull(3);
  // Frame 30 of the ramp holds 31, and each mono sample is heard on both channels.
  EXPECT_EQ(out, (std::vector<int16_t>{31, 31, 32, 32, 33, 33}));
}

TEST_F(DirectSoundTest, LockGivesTwoRegionsAcrossTheWrap) {
  IDirectSoundBuffer* ring = make_buffer(2, std::vector<int16_t>(500, 0));  // 1000 bytes
  void *region1, *region2;
  DWORD bytes1, bytes2;
  // 400 bytes from offset 800 of a 1000-byte ring: 200 up to its end, then 200 from its start.
  ASSERT_EQ(ring->Lock(800, 400, &region1, &bytes1, &region2, &bytes2, 0), DS_OK);
  EXPECT_EQ(bytes1, 200u);
  EXPECT_EQ(bytes2, 200u);
  ASSERT_NE(region2, nullptr);
  std::vector<int16_t> tail(100, 7), head(100, 9);
  std::memcpy(region1, tail.data(), 200);
  std::memcpy(region2, head.data(), 200);
  // Refused while the first lock is still held, although these 4 bytes lie inside the ring and do
  // not wrap.
  EXPECT_EQ(ring->Lock(0, 4, &region1, &bytes1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  ASSERT_EQ(ring->Unlock(region1, bytes1, region2, bytes2), DS_OK);
  ring->Play(0, 0, DSBPLAY_LOOPING);
  std::vector<int16_t> out = pull(250);  // 250 stereo frames: the whole ring
  // The second region was the ring's start, samples 0 to 99 with 9. The first began at byte 800,
  // which is sample 400, and holds 7.
  for (int i = 0; i < 500; i++) ASSERT_EQ(out[size_t(i)], i < 100 ? 9 : (i >= 400 ? 7 : 0)) << i;

  // In order: an offset at the very end, more bytes than the ring has, no bytes at all, and a
  // range that wraps (900 + 200 passes 1000) with no second region to receive the rest.
  struct Refused {
    DWORD offset, bytes;
    bool with_second;
  } refused[] = {{1000, 4, true}, {0, 1004, true}, {0, 0, true}, {900, 200, false}};
  for (const Refused& r : refused) {
    EXPECT_EQ(ring->Lock(r.offset, r.bytes, &region1, &bytes1, r.with_second ? &region2 : nullptr,
                         r.with_second ? &bytes2 : nullptr, 0),
              DSERR_INVALIDPARAM)
        << r.offset;
  }
  // With this flag the byte count of 0 is not refused as it was above: the lock covers the whole
  // ring even from offset 600.
  ASSERT_EQ(ring->Lock(600, 0, &region1, &bytes1, &region2, &bytes2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(bytes1 + bytes2, 1000u);
  EXPECT_EQ(ring->Unlock(region1, 0, region2, 0), DS_OK);  // nothing written: nothing changes
  // The 250 frames pulled earlier were one full turn, so the next frame is the ring's first again.
  EXPECT_EQ(pull(1)[0], 9);
}

TEST_F(DirectSoundTest, SummedBuffersAreClippedOnceToSixteenBits) {
  // The third case shows why the order matters: clipping after each addition would give 32767 -
  // 30000 = 2767, while clipping the final sum gives 30000.
  struct Case {
    std::vector<int16_t> levels;
    int16_t mixed;
  } cases[] = {
      {{30000, 30000}, 32767},
      {{-30000, -30000}, -32768},
      {{30000, 30000, -30000}, 30000},  // summed in 32 bits before clipping
      {{20000, -5000, 100}, 15100},
  };
  for (const Case& c : cases) {
    std::vector<IDirectSoundBuffer*> playing;
    for (int16_t level : c.levels) {
      // Eight frames, the same number as pulled below, so these one-shot buffers are finished
      // before the next case adds its own.
      playing.push_back(make_buffer(1, std::vector<int16_t>(8, level)));
      playing.back()->Play(0, 0, 0);
    }
    std::vector<int16_t> out = pull(8);
    for (int16_t sample : out) ASSERT_EQ(sample, c.mixed);
  }
}

TEST_F(DirectSoundTest, StreamCursorAdvancesWithTheFramesConsumed) {
  const DWORD ring_bytes = 112896;
  IDirectSoundBuffer* ring = make_buffer(2, std::vector<int16_t>(ring_bytes / 2, 0),
                                         DSBCAPS_STATIC | DSBCAPS_GETCURRENTPOSITION2);
  ring->Play(0, 0, DSBPLAY_LOOPING);
  DWORD expected = 0;
  for (int block = 0; block < 12; block++) {
    for (int part = 0; part < 8; part++) pull(441);
    // Eight pulls of 441 frames are 3528 frames, or 14112 bytes. The ring is exactly eight such
    // blocks, so the cursor is back at 0 after the eighth and the last four blocks run past the
    // wrap.
    expected = (expected + 3528 * 4) % ring_bytes;
    DWORD play = 0, write = 0;
    ring->GetCurrentPosition(&play, &write);
    ASSERT_EQ(play, expected) << block;
    // The write cursor keeps 441 frames, 10 ms at 44100 Hz, ahead of the play cursor and wraps in
    // the same way.
    EXPECT_EQ(write, (play + 441 * 4) % ring_bytes);
  }
}

TEST_F(DirectSoundTest, BuffersOutliveTheDeviceAndPlayOnTheNextOne) {
  IDirectSoundBuffer* effect = make_buffer(1, std::vector<int16_t>(1000, 500));
  IDirectSoundBuffer8* effect8 = nullptr;
  ASSERT_EQ(effect->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&effect8)),
            DS_OK);
  effect8->Play(0, 0, DSBPLAY_LOOPING);
  // The count reaches 0 although a buffer is still playing: buffers do not add to the device's
  // reference count.
  EXPECT_EQ(device->Release(), 0u);
  device = nullptr;
  int16_t frame[2];
  EXPECT_FALSE(plat_audio_capture_pull(frame, 1));  // no device: nothing consumed
  EXPECT_EQ(play_cursor(effect8), 0u);
  ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
  // The buffer is heard on the new device without another Play, from the position where it was
  // left.
  EXPECT_EQ(pull(2), std::vector<int16_t>(4, 500));
  EXPECT_EQ(effect8->Release(), 1u);  // the buffer's first interface still holds it
  EXPECT_EQ(pull(1), std::vector<int16_t>(2, 500));
  // The last reference is released here, so the list must be emptied or TearDown would release the
  // buffer again.
  buffers.clear();
  EXPECT_EQ(effect->Release(), 0u);
  EXPECT_EQ(pull(1), std::vector<int16_t>(2, 0));
}

// Each row has a label, an interface id and whether the object is expected to answer it. The
// device refuses the buffer interface and the buffer refuses the device interface.
TEST_F(DirectSoundTest, DeviceAndBuffersAnswerTheirOwnInterfacesOnly) {
  expect_com_answers(device, {{"unknown", &IID_IUnknown, true},
                              {"device", &IID_IDirectSound8, true},
                              {"buffer", &IID_IDirectSoundBuffer, false}});
  expect_com_answers(make_buffer(1, std::vector<int16_t>(100, 1)),
                     {{"unknown", &IID_IUnknown, true},
                      {"buffer", &IID_IDirectSoundBuffer, true},
                      {"buffer 8", &IID_IDirectSoundBuffer8, true},
                      {"device", &IID_IDirectSound8, false}});
}

TEST_F(DirectSoundTest, OutputIsSilentWhileTheWindowIsInactive) {
  IDirectSoundBuffer* loop = make_buffer(1, ramp(100));
  loop->Play(0, 0, DSBPLAY_LOOPING);
  plat_script_activate(false);
  // The queue is drained after each scripted change, so that the window has handled its activation
  // messages before frames are pulled.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(pull(40), std::vector<int16_t>(80, 0));
  EXPECT_EQ(play_cursor(loop), 80u);  // the cursor still moves
  plat_script_activate(true);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // The 40 silent frames were consumed, so the ramp goes on at 41 and not at 1.
  EXPECT_EQ(pull(1)[0], 41);
}

struct Enumerated {
  int calls = 0;
  int counted = 0;
  bool first_was_primary = false;
  // Far above the number of calls expected, so by default the enumeration runs to its end.
  int stop_after = 100;
};
// The primary driver comes with a null guid, so only entries that have one are counted as devices.
// The call count is raised before it is compared: with stop_after at 1 the first call already
// returns FALSE and ends the enumeration.
BOOL count_devices(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
  Enumerated* seen = static_cast<Enumerated*>(context);
  if (seen->calls++ == 0) seen->first_was_primary = guid == nullptr && description[0] != '\0';
  if (guid) seen->counted++;
  return seen->calls < seen->stop_after ? TRUE : FALSE;
}

TEST_F(DirectSoundTest, EnumerationNamesThePrimaryDriverThenEachDevice) {
  Enumerated seen;
  EXPECT_EQ(DirectSoundEnumerateA(count_devices, &seen), DS_OK);
  EXPECT_TRUE(seen.first_was_primary);
  EXPECT_EQ(seen.counted, 1);
  Enumerated stopped;
  stopped.stop_after = 1;
  DirectSoundEnumerateA(count_devices, &stopped);
  EXPECT_EQ(stopped.calls, 1);

  // The device is given up before the output is made unavailable, and the null pointer keeps
  // TearDown from releasing it twice.
  device->Release();
  device = nullptr;
  plat_audio_capture_set_available(false);
  Enumerated none;
  DirectSoundEnumerateA(count_devices, &none);
  // The primary driver's entry is still reported when there is no device behind it.
  EXPECT_EQ(none.calls, 1);
  EXPECT_EQ(none.counted, 0);
  IDirectSound8* missing = nullptr;
  EXPECT_EQ(DirectSoundCreate8(nullptr, &missing, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(DirectSoundTest, BufferDescriptionsOutsideTheGamesFormatAreRefused) {
  WAVEFORMATEX good = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  WAVEFORMATEX slow = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  WAVEFORMATEX bytes8 = {WAVE_FORMAT_PCM, 1, 44100, 44100, 1, 8, 0};
  // Two bytes are one whole mono sample and still too short. A wrong rate or sample width has its
  // own error, apart from the one for a missing format.
  struct Case {
    DWORD flags;
    DWORD bytes;
    WAVEFORMATEX* format;
    HRESULT result;
  } cases[] = {
      {0xE2, 0, &good, DSERR_INVALIDPARAM},  // an empty sound
      {0xE2, 2, &good, DSERR_INVALIDPARAM},
      {0xE2, 100, nullptr, DSERR_INVALIDPARAM},
      {0xE2, 100, &slow, DSERR_BADFORMAT},
      {0xE2, 100, &bytes8, DSERR_BADFORMAT},
      {DSBCAPS_PRIMARYBUFFER, 0, nullptr, DSERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    DSBUFFERDESC description = {sizeof description, c.flags, c.bytes, 0, c.format, GUID_NULL};
    // Starts as a non-null address that is not used as a buffer, to prove that a refused call
    // writes null.
    IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(&description);
    EXPECT_EQ(device->CreateSoundBuffer(&description, &buffer, nullptr), c.result) << c.bytes;
    EXPECT_EQ(buffer, nullptr);
  }
  EXPECT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
}

}  // namespace
