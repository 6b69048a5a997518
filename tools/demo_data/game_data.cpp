// The game's own files outside the tables: the five fixed sound effects (WAVE), the menu song and
// one song a table (MOD modules composed from a few chords), and the environment and glass
// pictures the ball reflections and the glass read.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/pictures.h"
#include "tools/demo_data/shared_writers.h"
#include "tools/demo_data/table_model.h"
#include "tools/writers/module_writer.h"
#include "tools/writers/wave_writer.h"

namespace {

constexpr int WAVE_RATE = 22050;
constexpr float TAU = 6.2831853f;

// 16-bit mono WAVE at 22050 Hz: the rate the game loads flips and lancer at, whatever their header
// says, and the header's rate for the other three.
std::vector<uint8_t> wave_bytes(const std::vector<float>& samples) {
  return wave_file_bytes(1, WAVE_RATE, 16, wave_pcm_bytes(samples, 16));
}

// A falling tone with some noise: clicks, thumps and twangs from three numbers.
std::vector<float> tone(float seconds, float start_hz, float end_hz, float noise, int seed) {
  std::vector<float> out(size_t(seconds * WAVE_RATE));
  float phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = float(i) / float(out.size());
    phase += TAU * (start_hz + (end_hz - start_hz) * t) / WAVE_RATE;
    const float envelope = std::min(1.0f, t * 80.0f) * std::exp(-5.0f * t);
    const float hiss = demo_hash(int(i), 7, seed) * 2 - 1;
    out[i] = 0.6f * envelope * ((1 - noise) * std::sin(phase) + noise * hiss);
  }
  return out;
}

bool write_fixed_effects(const std::string& root) {
  struct Effect {
    const char* name;
    std::vector<float> samples;
  } effects[] = {
      {"flips", tone(0.06f, 900, 700, 0.5f, 1)},    // the menu click and flipper press
      {"lancer", tone(0.35f, 120, 60, 0.6f, 2)},    // the plunger's release
      {"bumper", tone(0.18f, 420, 180, 0.25f, 3)},  // a bumper's kick
      {"elastic", tone(0.22f, 260, 240, 0.1f, 4)},  // a rubber wall's twang
      {"flipper", tone(0.08f, 200, 120, 0.7f, 5)},  // the ball against a flipper
  };
  bool written = true;
  for (const Effect& e : effects)
    written =
        demo_write_bytes(root + "/data/sound/" + e.name + ".wav", wave_bytes(e.samples)) && written;
  return written;
}

// Four channels over one looped square-ish sample: a bass, two chord tones and a melody that
// walks the chord, with the chords and the tempo set per song.
std::vector<uint8_t> song_bytes(int seed, int root_note) {
  ModwModule module;
  module.name = "velloran " + std::to_string(seed);
  ModwSample& sample = module.samples[0];
  sample.name = "square";
  for (int i = 0; i < 64; ++i) sample.data.push_back(int8_t(i < 32 ? 40 : -40));
  sample.loop_start = 0;
  sample.loop_length = 64;
  sample.volume = 40;
  const int chords[4][3] = {{0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {-3, 0, 4}};
  for (int p = 0; p < 2; ++p) {
    module.patterns.push_back(modw_empty_mod_pattern(4));
    for (int row = 0; row < 64; ++row) {
      const int* chord = chords[(row / 16 + p * 2 + seed) % 4];
      auto note = [&](int n) { return modw_note_period(std::clamp(root_note + n, 12, 60)); };
      if (row == 0) modw_mod_cell(&module, p, row, 0) = {0, 0, 0xF, 5};  // tempo
      if (row % 8 == 0) modw_mod_cell(&module, p, row, 0) = {note(chord[0] - 12), 1, 0xC, 48};
      if (row % 16 == 0) {
        modw_mod_cell(&module, p, row, 1) = {note(chord[1]), 1, 0xC, 24};
        modw_mod_cell(&module, p, row, 2) = {note(chord[2]), 1, 0xC, 24};
      }
      if (row % 4 == 2)
        modw_mod_cell(&module, p, row, 3) = {note(chord[(row / 4 + seed) % 3] + 12), 1, 0xC, 32};
    }
  }
  module.orders = {0, 1, 0, 1};
  return modw_write_mod(module);
}

bool write_songs(const std::string& root) {
  bool written = demo_write_bytes(root + "/data/sound/menu.zik", song_bytes(0, 36));
  int seed = 1;
  for (const TableModel& model : demo_tables()) {
    written = demo_write_bytes(root + "/data/tables/" + model.folder + "/sound/music.zik",
                               song_bytes(seed, 31 + 2 * seed)) &&
              written;
    ++seed;
  }
  return written;
}

// A sky over a horizon for the balls' reflections, and a dim glass with soft streaks.
bool write_pictures(const std::string& root) {
  DemoCanvas sky = demo_canvas(256, 256, {0, 0, 0});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float t = float(y) / 255.0f;
      DemoColour c = t < 0.5f ? demo_mix({40, 70, 140}, {200, 210, 230}, t * 2)
                              : demo_mix({90, 70, 50}, {30, 25, 20}, (t - 0.5f) * 2);
      c = demo_scale(c, 0.8f + 0.4f * demo_noise(float(x), float(y), 32, 21));
      demo_set_pixel(&sky, x, y, c);
    }
  DemoCanvas glass = demo_canvas(256, 256, {0, 0, 0});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float streak = std::max(0.0f, 1.0f - std::fabs(float(x + y - 256)) / 40.0f);
      const float v = 30 + 60 * streak + 30 * demo_noise(float(x), float(y), 48, 22);
      demo_set_pixel(&glass, x, y, {v, v, v * 1.1f});
    }
  return demo_write_png(root + "/data/gfx/environment", sky) &&
         demo_write_png(root + "/data/gfx/fond3d", glass);
}

}  // namespace

bool demo_write_game_data(const std::string& root) {
  const bool sounds = write_fixed_effects(root);
  const bool songs = write_songs(root);
  return write_pictures(root) && sounds && songs;
}
