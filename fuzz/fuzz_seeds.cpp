// velloran_fuzz_seeds <data folder> <effect descriptions folder> <seeds folder>: writes each
// harness's seed inputs into <seeds folder>/<harness>/ from the demo data folder, the effect
// descriptions of the compiler's tests and the fixture writers, with the control bytes each
// harness takes from the front of its input. Large files are left out: seeds stay small so that
// the runs stay quick.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/deflate.h"
#include "tools/writers/jpeg2000_writer.h"
#include "tools/writers/module_writer.h"
#include "tools/writers/panel_font_writer.h"
#include "tools/writers/png_writer.h"
#include "tools/writers/sim_fixture_writers.h"
#include "tools/writers/wave_writer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uintmax_t SEED_SIZE_LIMIT = 128 * 1024;
constexpr uintmax_t PICTURE_SEED_LIMIT = 16 * 1024;

fs::path seeds_root;
int seed_count = 0;

void put_seed(const char* harness, const std::string& name, const Bytes& bytes) {
  fs::path folder = seeds_root / harness;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  seed_count++;
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes prefixed(const Bytes& front, const Bytes& bytes) {
  Bytes out(front);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// A file with its zero runs packed, as fuzz_expand_zero_runs takes it back.
Bytes pack_zero_runs(const Bytes& bytes) {
  Bytes out;
  for (size_t at = 0; at < bytes.size();) {
    if (bytes[at] != 0) {
      out.push_back(bytes[at++]);
      continue;
    }
    size_t run = 1;
    while (at + run < bytes.size() && bytes[at + run] == 0 && run < 65536) run++;
    out.insert(out.end(), {0, static_cast<uint8_t>(run - 1), static_cast<uint8_t>((run - 1) >> 8)});
    at += run;
  }
  return out;
}

Bytes as_is(const Bytes& bytes) { return bytes; }

// A composition script (UTF-16) with its 256 x 256 clouds made 32 x 32: the clouds are made at
// their full size on every read, which made the script's runs slow.
Bytes smaller_clouds(const Bytes& bytes) {
  auto utf16 = [](const std::string& text) {
    Bytes out;
    for (char c : text) out.insert(out.end(), {static_cast<uint8_t>(c), 0});
    return out;
  };
  const Bytes from = utf16("256,256)"), to = utf16("32,32)");
  Bytes out;
  for (size_t at = 0; at < bytes.size();) {
    if (at + from.size() <= bytes.size() && std::equal(from.begin(), from.end(), &bytes[at])) {
      out.insert(out.end(), to.begin(), to.end());
      at += from.size();
    } else {
      out.push_back(bytes[at++]);
    }
  }
  return out;
}

// Every file under `folder` whose name ends with `suffix`, within the size limit, as seeds of
// the harness with `front` put before its bytes (and `encode` applied to them); the seed names
// say where each came from.
void seed_files(const char* harness, const fs::path& folder, const std::string& suffix,
                const Bytes& front = {}, Bytes (*encode)(const Bytes&) = as_is,
                uintmax_t size_limit = SEED_SIZE_LIMIT) {
  if (!fs::exists(folder)) return;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
        entry.file_size() > size_limit)
      continue;
    std::string seed = fs::relative(entry.path(), folder).string();
    for (char& c : seed)
      if (c == '/') c = '_';
    put_seed(harness, seed, prefixed(front, encode(read_bytes(entry.path()))));
  }
}

// A grey, RGB or RGBA picture as a PNG with one compressed IDAT (the project's deflater), so that a
// full-size mask stays a few kilobytes.
Bytes small_png(int width, int height, int channels, uint8_t (*pixel)(int x, int y, int c)) {
  Bytes samples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) samples.push_back(pixel(x, y, c));
  return png_file_bytes(samples.data(), width, height, channels, PNG_DYNAMIC_CODES);
}

void put_le32(Bytes* out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// A packed rules file: "zzz" holds the text as it is, "zzw" the text delta-coded by 2 and split
// into its even and odd bytes.
Bytes packed_rules(const std::string& text, bool zzw) {
  std::string payload = text;
  if (zzw) {
    std::string delta(text);
    for (size_t k = 2; k < text.size(); ++k)
      delta[k] =
          static_cast<char>(static_cast<uint8_t>(text[k]) - static_cast<uint8_t>(text[k - 2]));
    payload.clear();
    for (size_t k = 0; k < delta.size(); k += 2) payload += delta[k];
    for (size_t k = 1; k < delta.size(); k += 2) payload += delta[k];
  }
  uint8_t* deflated =
      pack_deflate(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  Bytes file = text_bytes(zzw ? std::string("zzw", 4) : std::string("zzz", 4));
  put_le32(&file, static_cast<uint32_t>(text.size()));
  put_le32(&file, static_cast<uint32_t>(pack_deflate_size));
  file.insert(file.end(), deflated, deflated + pack_deflate_size);
  std::free(deflated);
  return file;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A program touching every statement kind, a struct, arrays, strings and the built-ins.
const char* const rules_sample =
    "PROG\n{\nint ticks=0;\nint bonus[4]={1,2,3,4};\nfloat speed=1.5;\nvector pos;\nmatrix rot;\n"
    "char* name=\"BONUS\";\nstruct lane\n{\nint lit;\nfloat at;\n}\nlane lanes[3];\n"
    "int bump(int n,float x)\n{\n  SCORE += n * 10;\n  return SCORE;\n}\n"
    "void OPEN()\n{\n  ticks = 0;\n  lanes[1].lit = 1;\n}\n"
    "void LOOP()\n{\n  int i;\n  ticks++;\n"
    "  for (i=0; i<4; i++)\n  {\n    if (TESTE_LIGHTS(i, BALLE.x, BALLE.y) == 1 && bonus[i] > 0)\n"
    "    {\n      bump(bonus[i], speed);\n    }\n    else\n      bonus[i]--;\n  }\n"
    "  switch (ticks % 3)\n  {\n  case 0:\n    VAR1 = VAR1 + 1;\n    break;\n  case 1:\n"
    "    MSG(60, SCORE, name);\n    break;\n  }\n"
    "  while (BALLE.Z < 3)\n  {\n    BALLE.Z++;\n  }\n"
    "  pos.Init(BALLE.x, BALLE.y, 0);\n  rot.Translation(1, 2, 3);\n  pos = pos * rot;\n"
    "  BALLE.vx = pos.x / 2.0;\n  i = RAND(10);\n}\n}\n";

// What the interpreter settles when it links: elements with moving and out-of-range subscripts
// (global, local, host and struct member), a built-in inside its own arguments, and methods run
// from both entry points, on a local and with a call among their values.
const char* const rules_bound_sample =
    "PROG\n{\nint t[3]={1,2,7};\nint i;\nvector v;\nmatrix m;\nstruct lane\n{\nint lit;\nint "
    "b[2];\n}\n"
    "lane q;\nfloat scaled(float k)\n{\nm.Scaling(k, (k+1), 2);\nreturn k;\n}\n"
    "void LOOP()\n{\nint w[2];\nvector lv;\ni = i-1;\nt[i] = LIGHTS[i+130];\nw[i+1] = t[5];\n"
    "q.b[1] = q.b[i];\nVAR1 = TESTE_LIGHTS(TESTE_CIBLES(0, BALLE.x, BALLE.y), BALLE.x, RAND(9));\n"
    "v.Init(BALLE.x, RAND(3), 2.5);\nlv.Init(v.x, t[0], 1);\nm.Rotation(lv.x, 0, "
    "scaled(2));\n}\n}\n";

Bytes module_mod() {
  ModwModule module;
  module.name = "fuzz";
  module.samples[0].data.assign(64, 40);
  module.samples[0].loop_length = 32;
  module.samples[1].data.assign(32, -20);
  module.orders = {0, 1, 0};
  for (int p = 0; p < 2; ++p) module.patterns.push_back(modw_empty_mod_pattern(4));
  const int effects[][2] = {{0xC, 32}, {0xA, 0x0F}, {0x4, 0x44}, {0xE, 0x93}, {0xF, 3}, {0xB, 0}};
  for (int row = 0; row < 12; ++row) {
    ModwCell& cell = modw_mod_cell(&module, row % 2, row * 5, row % 4);
    cell.period = modw_note_period(12 + row * 3);
    cell.instrument = 1 + row % 2;
    cell.effect = effects[row % 6][0];
    cell.parameter = effects[row % 6][1];
  }
  return modw_write_mod(module);
}

Bytes module_xm() {
  ModwXm module;
  module.name = "fuzz";
  module.orders = {0, 0};
  module.patterns.push_back(modw_empty_xm_pattern(16, 4));
  ModwXmInstrument instrument;
  instrument.name = "sine";
  instrument.volume_envelope.points = {{0, 64}, {8, 32}, {16, 0}};
  instrument.volume_envelope.type = 7;
  instrument.panning_envelope.points = {{0, 0}, {10, 64}};
  instrument.panning_envelope.type = 1;
  instrument.volume_fadeout = 300;
  ModwXmSample sample;
  for (int i = 0; i < 64; ++i) sample.data.push_back(static_cast<int16_t>((i % 16 - 8) * 900));
  sample.sixteen_bit = true;
  sample.loop_type = 2;
  sample.loop_length = 32;
  instrument.samples.push_back(sample);
  module.instruments.push_back(instrument);
  const int effects[][2] = {{0x1, 4}, {0x3, 8}, {0xA, 0x20}, {0x14, 4}, {0xE, 0x61}, {0x10, 20}};
  for (int row = 0; row < 12; ++row) {
    ModwXmCell& cell = modw_xm_cell(&module, 0, row, row % 4);
    cell.note = row == 11 ? 97 : 40 + row;
    cell.instrument = 1;
    cell.volume = 0x10 + row * 4;
    cell.effect = effects[row % 6][0];
    cell.parameter = effects[row % 6][1];
  }
  return modw_write_xm(module);
}

ConfigDescription small_config() {
  ConfigDescription config;
  config.flippers[0] = {100, 900, 200, 950, 150, 920, {0, 0, 0}, 30};
  config.flippers[1] = {300, 900, 400, 950, 350, 920, {0, 0, 0}, -30};
  for (int i = 0; i < 8; ++i)
    config.lights[i] = {i * 40, 300, i * 40 + 20, 320, i * 40 + 10, 310, {0, 0, 0}, 0};
  config.paths[0] = fixture_polyline({100, 100, 200, 150, 300, 300, 280, 600});
  config.paths[3] = fixture_polyline({500, 1000, 500, 100});
  return config;
}

uint8_t mask_pixel(int x, int y, int) {
  if (x < 8 || x > 567 || y < 8) return 255;
  if ((x - 288) * (x - 288) + (y - 400) * (y - 400) < 900) return 128;
  return y > 1000 ? 64 : 0;
}
uint8_t strip_pixel(int x, int y, int c) {
  if (x % 9 == 8) return c == 3 ? 255 : 0;  // separator columns
  return static_cast<uint8_t>((x * 7 + y * 3) % 4 == 0 || c == 3 ? 255 : 0);
}

void write_generated_seeds(const fs::path& data) {
  std::string rules = crlf(rules_sample);
  put_seed("rules_fuzz", "sample.txt", text_bytes(rules));
  put_seed("rules_fuzz", "sample_zzz.txt", packed_rules(rules, false));
  put_seed("rules_fuzz", "sample_zzw.txt", packed_rules(rules, true));
  put_seed("rules_fuzz", "bound.txt", text_bytes(crlf(rules_bound_sample)));
  Bytes demo_rules = read_bytes(data / "tables/clockwork/script/code.txt");
  if (!demo_rules.empty()) {
    std::string text(demo_rules.begin(), demo_rules.end());
    put_seed("rules_fuzz", "clockwork_zzz.txt", packed_rules(text, false));
    put_seed("rules_fuzz", "clockwork_zzw.txt", packed_rules(text, true));
  }

  for (int mode = 0; mode < 5; ++mode) {
    uint8_t* deflated = pack_deflate(reinterpret_cast<const uint8_t*>(rules.data()), rules.size());
    Bytes stream(deflated, deflated + pack_deflate_size);
    std::free(deflated);
    uint16_t limit = static_cast<uint16_t>(rules.size() + mode * 7);
    Bytes front = {static_cast<uint8_t>(limit), static_cast<uint8_t>(limit >> 8),
                   static_cast<uint8_t>(mode)};
    put_seed("deflate_fuzz", "rules_mode" + std::to_string(mode), prefixed(front, stream));
  }
  put_seed("deflate_fuzz", "stored",
           {0x20, 0, 0, 0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'});

  Bytes mask = small_png(576, 1050, 1, mask_pixel);
  put_seed("mask_fuzz", "mask.png", prefixed({1}, mask));
  put_seed("mask_fuzz", "small.png", prefixed({0}, small_png(57, 105, 1, mask_pixel)));
  put_seed("png_fuzz", "grey.png", prefixed({1}, small_png(40, 30, 1, mask_pixel)));
  put_seed("png_fuzz", "rgba.png", prefixed({1}, small_png(20, 16, 4, strip_pixel)));
  put_seed("png_fuzz", "rgb.png", prefixed({1}, small_png(24, 20, 3, strip_pixel)));
  std::vector<uint8_t> grey(24 * 12);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 37);
  put_seed("png_fuzz", "stored_grey.png", prefixed({0}, fixture_grey_png(grey.data(), 24, 12)));
  put_seed("glyph_strip_fuzz", "strip.png", prefixed({0}, small_png(9 * 41, 12, 4, strip_pixel)));
  put_seed("glyph_strip_fuzz", "rendered",
           {1, 0xC0, 0x03, 16, 0, 0, 0, 255, 9, 9, 9, 255, 0, 0, 0, 0});

  // Layer cache: the control byte picks the size (as it is, exact, one short, one past) and the
  // layer; the pixels are a short RGBA pattern repeated.
  Bytes pattern;
  for (int i = 0; i < 64; ++i)
    pattern.insert(pattern.end(), {uint8_t(i * 4), uint8_t(255 - i), 96, 255});
  for (uint8_t control : {0, 1, 2, 3, 5, 9})
    put_seed("layer_cache_fuzz", "control" + std::to_string(control), prefixed({control}, pattern));
  // JPEG 2000 pictures from OpenJPEG's encoder, as the reader's tests make them: small ones, in
  // .jp2 boxes and as bare codestreams.
  struct J2kSeed {
    const char* name;
    uint32_t width, height;
    int components;
    bool container;
  };
  for (const J2kSeed& seed :
       {J2kSeed{"rgb.jp2", 16, 12, 3, true}, J2kSeed{"grey.jp2", 8, 8, 1, true},
        J2kSeed{"rgba.j2k", 12, 12, 4, false}}) {
    J2kFixture picture = j2k_fixture(seed.width, seed.height, seed.components);
    picture.container = seed.container;
    const fs::path encoded = seeds_root / "encoded.tmp";
    if (make_j2k(encoded.string(), picture))
      put_seed("jpeg2000_fuzz", seed.name, read_bytes(encoded));
    fs::remove(encoded);
  }
  put_seed("config_fuzz", "small_row1", prefixed({1}, fixture_config_bytes(small_config())));
  put_seed("panel_font_fuzz", "synthetic.raw", panel_font_synthetic());
  put_seed("panel_font_fuzz", "drawn.raw", panel_font_drawn());
  put_seed("mod_fuzz", "effects.mod", module_mod());
  put_seed("xm_fuzz", "envelopes.xm", module_xm());

  std::vector<float> wave;
  for (int i = 0; i < 400; ++i) wave.push_back(static_cast<float>((i % 50) - 25) / 25.0f);
  for (int bits : {8, 16})
    for (uint32_t rate : {11025u, 22050u, 44100u}) {
      Bytes file = wave_file_bytes(1 + (rate == 22050u), rate, bits, wave_pcm_bytes(wave, bits));
      std::string name = std::to_string(bits) + "bit_" + std::to_string(rate) + ".wav";
      put_seed("wav_fuzz", name, file);
      put_seed("snd_fuzz", name, file);
    }
  put_seed("wav_fuzz", "claims_more.wav",
           wave_file_bytes(1, 22050, 16, wave_pcm_bytes(wave, 16), 1u << 30));

  put_seed("ini_fuzz", "filename",
           text_bytes("\x20Html\nFileName\n[Html]\r\nFileName = \"index.html\"\r\n; "
                      "note\r\n[Other]\r\nKey=v\r\n"));
  Bytes store(64 * 10 * 20, 0);
  for (int slot = 0; slot < 64; ++slot)
    for (int entry = 0; entry < 10; ++entry) {
      uint8_t* at = &store[(slot * 10 + entry) * 20];
      std::memcpy(at, "PLAYER", 6);
      uint32_t score = static_cast<uint32_t>((10 - entry) * 100000);
      for (int k = 0; k < 4; ++k) at[16 + k] = static_cast<uint8_t>(score >> (8 * k));
    }
  put_seed("hiscore_fuzz", "ranked.dat", store);
  put_seed("settings_fuzz", "first_run.txt",
           text_bytes("LANGUAGE 0\nAUTOCOMMITSCORE 2\nRESOLUTION 1\nSOUNDCARD 1\nDETAILS 1\n"
                      "TEXTURING 1\nDITHERING 0\nVOLUME 8\nINCLINAISON 6.500000\nGLOW 1\n"
                      "SHIFT 0\nKEYS 42 54 28 57 29 157\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <data folder> <effect descriptions> <seeds folder>\n", argv[0]);
    return 2;
  }
  fs::path data = argv[1], descriptions = argv[2];
  seeds_root = argv[3];
  std::error_code ignored;
  fs::remove_all(seeds_root, ignored);
  fs::create_directories(seeds_root);

  // Pictures: the small ones only; a 256 x 256 texture decodes slowly enough under the sanitizers
  // to slow every run that comes from it, and the small ones hold the same kinds of chunk.
  seed_files("png_fuzz", data / "gfx", ".png", {0}, as_is, PICTURE_SEED_LIMIT);
  seed_files("png_fuzz", data / "slides", ".png", {0}, as_is, PICTURE_SEED_LIMIT);
  seed_files("glyph_strip_fuzz", data / "fonts", ".png", {0});
  seed_files("comp_fuzz", data / "compo", ".txt", {}, smaller_clouds);
  seed_files("rules_fuzz", data / "tables", "code.txt");
  seed_files("index_fuzz", data / "tables", "index.txt");
  seed_files("layout_fuzz", data / "tables", "table.dat", {}, pack_zero_runs);
  seed_files("mesh3d_fuzz", data / "gfx", ".3d");
  seed_files("config_fuzz", data / "tables", "config.dat", {1});
  seed_files("panel_font_fuzz", data / "fonts", ".raw");
  seed_files("mod_fuzz", data / "sound", ".zik");
  seed_files("xm_fuzz", data / "tables", ".zik");
  seed_files("mod_fuzz", data / "tables", ".zik");
  seed_files("wav_fuzz", data / "sound", ".wav");
  seed_files("snd_fuzz", data / "tables", ".snd");
  seed_files("ini_fuzz", data / "txt", ".ini", text_bytes("\x20Html\nFileName\n"));
  seed_files("effect_fuzz", descriptions, ".fx", {0x0F});
  seed_files("effect_fuzz", descriptions, ".fx", {0x00});
  seed_files("params_fuzz", data / "txt", "params.txt");
  seed_files("present_fuzz", data / "txt", "present.txt");
  seed_files("language_fuzz", data / "txt", ".txt");
  write_generated_seeds(data);
  std::printf("fuzz seeds: %d files in %s\n", seed_count, seeds_root.c_str());
  return 0;
}
