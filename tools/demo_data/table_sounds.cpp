// The nine sound effects of every table (sound/*.snd): short enveloped tones and noise bursts,
// pitched a little differently per table. Longer jingles are Ogg Vorbis streams (libvorbisenc,
// fixed stream serial, so the bytes never vary); short effects are RIFF WAVE files, 16-bit at
// 44100 Hz or 8-bit at 22050 Hz, which the loader resamples.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/pictures.h"
#include "tools/demo_data/table_writers.h"
#include "tools/writers/ogg_writer.h"
#include "tools/writers/wave_writer.h"

namespace {

// Every recipe is synthesised at this rate; the formats differ only in how the finished samples
// are encoded.
constexpr int SOUND_RATE = 44100;
constexpr float TAU = 6.2831853f;

enum SoundFormat { SOUND_OGG, SOUND_WAV16, SOUND_WAV8 };

struct Note {
  float start, length, hz;
};

// Sums the notes (a square-ish tone with a fast attack and an exponential fall) into samples.
std::vector<float> demo_notes(const std::vector<Note>& notes, float total) {
  // The buffer starts silent, so overlapping notes simply add up, and whatever lies past the last
  // note stays as a silent tail.
  std::vector<float> out(size_t(total * SOUND_RATE));
  for (const Note& note : notes) {
    const int first = int(note.start * SOUND_RATE);
    const int count = int(note.length * SOUND_RATE);
    // A note that runs past the total length is cut at the end of the buffer.
    for (int i = 0; i < count && first + i < int(out.size()); ++i) {
      const float t = float(i) / SOUND_RATE;
      // The attack reaches full level after 5 ms, which avoids a click at the start. Dividing by
      // the note's length makes each note fall to about 2% (e^-4) at its end, however long it is,
      // so stopping there is hardly heard.
      const float envelope = std::min(1.0f, t * 200.0f) * std::exp(-4.0f * t / note.length);
      const float phase = TAU * note.hz * t;
      // With this third harmonic one note peaks near 0.32, so three sounding at once, as in
      // jingleextraball, still stay below 1. Nothing here clamps the sum.
      out[size_t(first + i)] += 0.35f * envelope * (std::sin(phase) + 0.3f * std::sin(3 * phase));
    }
  }
  return out;
}

// A burst of hashed noise under an exponential fall, optionally repeated as clicks.
std::vector<float> demo_noise_burst(float length, float decay, int clicks, int seed) {
  std::vector<float> out(size_t(length * SOUND_RATE));
  // Samples per click: loterie's 1.2 s in 12 clicks gives 4410, a tenth of a second each. The
  // buffer must hold at least one sample per click, or the period is zero and the modulo below
  // fails.
  const size_t period = out.size() / size_t(std::max(clicks, 1));
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = float(i % period) / SOUND_RATE;
    // The hash takes the whole index, not the place within the click, so only the envelope
    // restarts with each click.
    out[i] = 0.6f * (demo_hash(int(i), 0, seed) * 2 - 1) * std::exp(-decay * t);
  }
  return out;
}

// The name becomes the file name, and make returns samples at SOUND_RATE whatever the format.
struct SoundRecipe {
  const char* name;
  SoundFormat format;
  std::function<std::vector<float>(float pitch)> make;
};

// Built on the first call and then shared. The order matters: Ogg serials are handed out in it, so
// moving an Ogg entry changes the bytes of others.
const std::vector<SoundRecipe>& demo_sound_recipes() {
  static const std::vector<SoundRecipe> recipes = {
      {"loterie", SOUND_WAV8, [](float) { return demo_noise_burst(1.2f, 90.0f, 12, 11); }},
      {"cible", SOUND_WAV16,
       [](float p) {
         std::vector<float> out = demo_notes({{0, 0.15f, 180 * p}}, 0.18f);
         std::vector<float> click = demo_noise_burst(0.18f, 60.0f, 1, 12);
         // Both parts must have the same total length, here 0.18 s, because the loop indexes the
         // click by the tone's size.
         for (size_t i = 0; i < out.size(); ++i) out[i] += 0.5f * click[i];
         return out;
       }},
      {"jinglerampe1", SOUND_OGG,
       [](float p) {
         return demo_notes({{0, 0.2f, 523 * p}, {0.15f, 0.2f, 659 * p}, {0.3f, 0.35f, 784 * p}},
                           0.7f);
       }},
      {"jinglerampe2", SOUND_OGG,
       [](float p) {
         return demo_notes({{0, 0.15f, 392 * p},
                            {0.12f, 0.15f, 523 * p},
                            {0.24f, 0.15f, 659 * p},
                            {0.36f, 0.4f, 1046 * p}},
                           0.8f);
       }},
      {"jingleperdu", SOUND_OGG,
       [](float p) {
         return demo_notes({{0, 0.3f, 392 * p}, {0.3f, 0.3f, 330 * p}, {0.6f, 0.6f, 262 * p}},
                           1.3f);
       }},
      {"jingleextraball", SOUND_OGG,
       [](float p) {
         std::vector<Note> notes;
         const float steps[] = {523, 659, 784, 1046, 784, 1046};
         // Each note outlasts the 0.12 s step, so neighbours ring together; the last ends at 0.85
         // s.
         for (int i = 0; i < 6; ++i) notes.push_back({0.12f * i, 0.25f, steps[i] * p});
         return demo_notes(notes, 1.2f);
       }},
      {"passagecave", SOUND_WAV8,
       [](float p) {
         std::vector<Note> notes;
         // Falls from 300 to 125 Hz before the pitch factor.
         for (int i = 0; i < 8; ++i) notes.push_back({0.05f * i, 0.1f, (300 - 25 * i) * p});
         return demo_notes(notes, 0.55f);
       }},
      {"passageflip", SOUND_WAV16,
       [](float p) {
         return demo_notes({{0, 0.12f, 1320 * p}}, 0.15f);
       }},
      {"special", SOUND_OGG,
       [](float p) {
         std::vector<Note> notes;
         for (int i = 0; i < 12; ++i) notes.push_back({0.07f * i, 0.12f, (i % 2 ? 880 : 1175) * p});
         return demo_notes(notes, 1.0f);
       }},
  };
  return recipes;
}

// The rate must divide SOUND_RATE and not exceed it: 22050 gives a stride of 2, while a higher
// rate would give 0 and a loop that never ends.
std::vector<uint8_t> demo_wav_bytes(const std::vector<float>& samples, int rate, int bits) {
  // Every other sample at half the rate.
  std::vector<float> kept;
  const size_t stride = size_t(SOUND_RATE / rate);
  for (size_t i = 0; i < samples.size(); i += stride) kept.push_back(samples[i]);
  return wave_file_bytes(1, uint32_t(rate), bits, wave_pcm_bytes(kept, bits));
}

std::vector<uint8_t> demo_ogg_bytes(const std::vector<float>& samples, int serial) {
  OggVorbisShape shape;
  shape.rate = SOUND_RATE;
  shape.quality = 0.3f;
  shape.serial = serial;
  return ogg_vorbis_bytes(samples, shape);
}

}  // namespace

// A sound that fails does not stop the others; the result is true only if all were encoded and
// written.
bool demo_write_table_sounds(const TableModel& model, const std::string& table_folder) {
  bool written = true;
  // Table 1 plays at the written pitch, table 4 at 1.18 times it.
  const float pitch = 1.0f + 0.06f * float(model.number - 1);
  int serial = 1000 * model.number;
  for (const SoundRecipe& recipe : demo_sound_recipes()) {
    const std::vector<float> samples = recipe.make(pitch);
    // Only Ogg sounds use up a serial, so table 2's run from 2001 to 2005.
    std::vector<uint8_t> bytes = recipe.format == SOUND_OGG ? demo_ogg_bytes(samples, ++serial)
                                 : recipe.format == SOUND_WAV16
                                     ? demo_wav_bytes(samples, SOUND_RATE, 16)
                                     : demo_wav_bytes(samples, SOUND_RATE / 2, 8);
    if (bytes.empty()) {
      std::fprintf(stderr, "%s: the sound could not be encoded\n", recipe.name);
      written = false;
      continue;
    }
    // The write stands before the && so that it still runs after an earlier failure, which the
    // result keeps.
    written = demo_write_bytes(table_folder + "/sound/" + recipe.name + ".snd", bytes) && written;
  }
  return written;
}
