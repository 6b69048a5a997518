// The generated data folder read back by the game's own readers: every table's layout, element
// file and pictures at the exact size and kind the readers expect, the logo and title pictures
// (the menu's title built from them), every sound effect at the format the game loads it in, and
// every song played through the streaming renderer from its start to its end without a
// diagnostic, and every accented letter of the language files drawn by the menu and help fonts.
#include <gtest/gtest.h>

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "engine/lib3d_slots.h"
#include "fonts/fonts.h"
#include "game/game.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "platform/diagnostics_capture.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window.h"
#include "tools/demo_data/data_folder.h"
#include "tools/demo_data/table_model.h"
#include "tools/writers/menu_font_writer.h"

namespace {

// Relative to the build folder, as the game names its files relative to its own folder: the
// base-name loaders cut a name at its last '.', so a checkout path holding a dot must never reach
// them.
const std::string DATA = "data/";

// Every test runs in the build folder, the folder the game runs from.
class DemoDataFiles : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(VELLORAN_BUILD_DIR);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

struct PictureKind {
  const char* name;
  int width;
  int height;
  bool grey;
};

// Loads a picture by base name as the game does; false when it is not there.
bool load_picture(const std::string& base, ImageRecord* picture) {
  *picture = {};
  img_load_image(picture, base.c_str());
  return picture->pixels != nullptr;
}

void expect_picture(const std::string& base, const PictureKind& kind) {
  SCOPED_TRACE(base);
  plat_diagnostics_capture_start();
  ImageRecord picture;
  const bool loaded = load_picture(base, &picture);
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(picture.width, kind.width);
  EXPECT_EQ(picture.height, kind.height);
  EXPECT_EQ(picture.is_grey, kind.grey ? 1 : 0);
  std::free(picture.pixels);
}

TEST_F(DemoDataFiles, EveryTableFolderReadsAtTheSizesItsReadersExpect) {
  const PictureKind pictures[] = {
      {"eteint", 576, 1050, false},       {"allume", 576, 1050, false},
      {"rampe", 576, 1050, false},        {"mask", 576, 1050, true},
      {"lights", 256, 256, false},        {"bumper", 128, 128, false},
      {"bumper2", 128, 128, false},       {"flipper", 256, 256, false},
      {"bords", 256, 256, false},         {"affichage", 256, 256, false},
      {"bordure", 768, 256, false},       {"bords_bumper", 128, 128, false},
      {"bords_bumper2", 128, 128, false},
  };
  for (const TableModel& model : demo_tables()) {
    SCOPED_TRACE(model.folder);
    const std::string gfx = DATA + "tables/" + model.folder + "/gfx/";
    for (const PictureKind& kind : pictures) expect_picture(gfx + kind.name, kind);
    EXPECT_EQ(sim_table_config_problem((gfx + "config.dat").c_str()), nullptr);
    plat_diagnostics_capture_start();
    EXPECT_TRUE(table_read_layout((gfx + "table.dat").c_str()));
    EXPECT_EQ(plat_diagnostics_capture_take(), "");
    EXPECT_EQ(table_layout_shape_count, model.layout_version == 2 ? 20 : 18);
  }
}

TEST_F(DemoDataFiles, TheLogoPicturesLoadAndTheLightningCarriesItsAlpha) {
  for (const char* name : {"env", "env1", "env2", "light", "thunder"})
    expect_picture(DATA + "logo/" + name, {name, 128, 128, false});
  // The 3D title's pictures are made textures of 256 x 256: square colour pictures of that edge.
  for (const char* name : {"velloran", "chrome"})
    expect_picture(DATA + "logo/" + name, {name, 256, 256, false});
  ImageRecord thunder;
  ASSERT_TRUE(load_picture(DATA + "logo/thunder", &thunder));
  EXPECT_EQ(thunder.has_alpha, 1);
  std::free(thunder.pixels);
}

// The main menu's title built from the data folder as the game builds it, on a device that draws
// nothing: its font and both pictures are taken without a word on stderr.
TEST_F(DemoDataFiles, TheMenuTitleBuildsFromTheFolderWithoutADiagnostic) {
  test_engine_rebuild(D3D9_BACKEND_NULL, 320, 240);
  ASSERT_EQ(lib3d_create_device(lib3d_context), 1);
  plat_diagnostics_capture_start();
  intro_build_title();
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  EXPECT_NE(mesh_current, nullptr);
  for (int32_t slot : {LIB3D_SLOT_TITLE, LIB3D_SLOT_TITLE_CHROME})
    EXPECT_NE(lib3d_texture(slot), nullptr) << slot;
  intro_free_title();
  lib3d_shutdown(lib3d_context);
  d3d9_hooks_reset();
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int k = count - 1; k >= 0; --k) value = value << 8 | uint8_t(bytes[at + size_t(k)]);
  return value;
}

// What a sound file must be for the effect the game makes of it to sound as written: a
// canonical 44-byte mono PCM WAVE whose data length is the rest of the file, or a mono Ogg
// Vorbis stream at 44100 Hz (the loader neither mixes channels down nor looks at its rate).
// Returns the effect's length in samples once loaded.
int expected_samples(const std::string& path, int forced_rate) {
  const std::string bytes = file_bytes(path);
  if (bytes.compare(0, 4, "OggS") == 0) {
    OggVorbis_File vorbis;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || ov_open(file, &vorbis, nullptr, 0) < 0) {
      ADD_FAILURE() << "not a readable Ogg Vorbis stream";
      if (file) std::fclose(file);
      return -1;
    }
    const vorbis_info* info = ov_info(&vorbis, -1);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->rate, 44100);
    const int frames = int(ov_pcm_total(&vorbis, -1));
    ov_clear(&vorbis);
    return frames;
  }
  EXPECT_GE(bytes.size(), 46u);
  if (bytes.size() < 46) return -1;
  EXPECT_EQ(bytes.substr(0, 4) + bytes.substr(8, 8) + bytes.substr(36, 4), "RIFFWAVEfmt data");
  EXPECT_EQ(le(bytes, 4, 4), bytes.size() - 8);
  EXPECT_EQ(le(bytes, 16, 4), 16u);
  EXPECT_EQ(le(bytes, 20, 2), 1u) << "PCM";
  EXPECT_EQ(le(bytes, 22, 2), 1u) << "mono";
  const uint32_t rate = le(bytes, 24, 4), bits = le(bytes, 34, 2);
  EXPECT_TRUE(bits == 8 || bits == 16) << bits;
  EXPECT_EQ(le(bytes, 40, 4), bytes.size() - 44) << "data length";
  if (forced_rate) {
    EXPECT_EQ(rate, uint32_t(forced_rate)) << "the game loads it at this rate";
  }
  const int samples = int((bytes.size() - 44) / (bits / 8));
  return int(44100.0 / (forced_rate ? forced_rate : int(rate)) * samples);
}

// The loudest sample of a loaded effect's buffer, or -1 when it holds none.
int loudest_sample(SoundEffect* effect, int* samples) {
  *samples = 0;
  if (!effect || !effect->buffer8) return -1;
  void *region1 = nullptr, *region2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (effect->buffer8->Lock(0, 0, &region1, &bytes1, &region2, &bytes2, DSBLOCK_ENTIREBUFFER) !=
      DS_OK)
    return -1;
  const int16_t* sample = static_cast<const int16_t*>(region1);
  int loudest = 0;
  *samples = int(bytes1 / 2);
  for (int i = 0; i < *samples; ++i) loudest = std::max(loudest, std::abs(int(sample[i])));
  effect->buffer8->Unlock(region1, bytes1, region2, bytes2);
  return loudest;
}

// Every sound effect the game loads, read through the game's own calls on an open sound device:
// the five fixed effects (flips and lancer at the 22050 Hz the game gives them) and each table's
// nine; none says a word, and each fills its buffer at the length its file gives.
TEST_F(DemoDataFiles, EverySoundEffectLoadsAtItsFormatWithoutADiagnostic) {
  struct Sound {
    std::string path;
    int forced_rate;  // 0: the header's rate (or an Ogg stream)
  };
  std::vector<Sound> sounds;
  for (const char* name : {"flips", "lancer"})
    sounds.push_back({DATA + "sound/" + name + ".wav", 22050});
  for (const char* name : {"bumper", "elastic", "flipper"})
    sounds.push_back({DATA + "sound/" + name + ".wav", 0});
  for (const TableModel& model : demo_tables())
    for (const TableSoundEntry& entry : table_sound_entries)
      sounds.push_back({DATA + "tables/" + model.folder + "/sound/" + entry.name + ".snd", 0});

  HWND window = test_window_open(PLAT_WINDOW_SCRIPTED, "DEMOSOUND", 320, 240);
  test_audio_capture_start();
  ASSERT_EQ(snd_init(window), 1);
  for (const Sound& sound : sounds) {
    SCOPED_TRACE(sound.path);
    const int expected = expected_samples(sound.path, sound.forced_rate);
    plat_diagnostics_capture_start();
    SoundEffect* effect = sound.path.ends_with(".snd") ? snd_load_effect(sound.path.c_str())
                          : sound.forced_rate
                              ? snd_load_wav_rate(sound.path.c_str(), sound.forced_rate)
                              : snd_load_wav(sound.path.c_str());
    EXPECT_EQ(plat_diagnostics_capture_take(), "");
    int samples = 0;
    const int loudest = loudest_sample(effect, &samples);
    EXPECT_EQ(samples, expected);
    EXPECT_GT(samples, 44100 / 50) << "a fiftieth of a second at least";
    EXPECT_GT(loudest, 3000) << "audible";
    snd_free_effect(effect);
  }
  snd_shutdown();
  plat_window_shutdown();
}

// Renders the current song block by block until its order and row run back to the start: the
// number of blocks that took, or -1 when it did not end within twenty minutes.
int blocks_to_the_end() {
  constexpr int LIMIT = 20 * 60 * 44100 / MUS_BLOCK_FRAMES;
  int last_order = 0, last_row = 0;
  for (int block = 1; block <= LIMIT; ++block) {
    mus_render(MUS_BLOCK_FRAMES);
    const bool went_back =
        mus_order < last_order || (mus_order == last_order && mus_row < last_row);
    if (went_back) return block;
    last_order = mus_order, last_row = mus_row;
  }
  return -1;
}

TEST_F(DemoDataFiles, EverySongPlaysThroughToItsEndWithoutADiagnostic) {
  std::vector<std::string> songs = {DATA + "sound/menu.zik"};
  for (const TableModel& model : demo_tables())
    songs.push_back(DATA + "tables/" + model.folder + "/sound/music.zik");
  mus_build_clip_table();
  for (const std::string& path : songs) {
    SCOPED_TRACE(path);
    mus_reset_playlist();
    plat_diagnostics_capture_start();
    ASSERT_EQ(mus_load_song(path.c_str()), 0);
    mus_current_song = mus_songs[0];
    mus_playlist_position = 0;
    mus_restart_current_song();
    mus_set_loop_song(1);
    mus_set_volume(1.0f);
    mus_set_fade_mode(MUS_FULL);
    const int blocks = blocks_to_the_end();
    EXPECT_EQ(plat_diagnostics_capture_take(), "");
    // A few patterns: more than ten seconds, less than five minutes.
    EXPECT_GT(blocks, 10 * 44100 / MUS_BLOCK_FRAMES);
    EXPECT_LT(blocks, 5 * 60 * 44100 / MUS_BLOCK_FRAMES);
    mus_free_playlist();
  }
  mus_free_clip_table();
  mus_set_loop_song(0);
  mus_set_fade_mode(MUS_FADE_NONE);
}

// The letter an accented capital of the language files is written on (Latin-1), 0 for others.
char base_letter(unsigned char c) {
  struct Range {
    unsigned char first, last;
    char letter;
  };
  const Range ranges[] = {{0xC0, 0xC5, 'A'}, {0xC7, 0xC7, 'C'}, {0xC8, 0xCB, 'E'},
                          {0xCC, 0xCF, 'I'}, {0xD1, 0xD1, 'N'}, {0xD2, 0xD6, 'O'},
                          {0xD9, 0xDC, 'U'}};
  for (const Range& range : ranges)
    if (c >= range.first && c <= range.last) return range.letter;
  return 0;
}

// Bright pixels of a glyph's columns in its strip: its fill, not its dark outline.
int glyph_ink(const ImageRecord& strip, const FontGlyph& glyph) {
  int ink = 0;
  for (int y = 0; y < strip.height; ++y) {
    for (int x = glyph.strip_x; x < glyph.strip_x + glyph.glyph_width; ++x) {
      const uint8_t* p = strip.pixels + (size_t(y) * strip.width + x) * 4;
      ink += p[3] >= 128 && p[0] + p[1] + p[2] >= 3 * 128;
    }
  }
  return ink;
}

// Every byte of the language files above 0x7F (the heading mark aside) is an accented capital,
// and the menu fonts and the help font each draw it as its letter with more ink (the accent):
// not blank, not the letter alone.
TEST_F(DemoDataFiles, TheMenuAndHelpFontsDrawEveryAccentedLetterOfTheLanguageFiles) {
  std::vector<unsigned char> accented;
  for (int language = 0; language < 5; ++language) {
    const std::string path = DATA + "txt/language" + std::to_string(language) + ".txt";
    for (unsigned char c : file_bytes(path)) {
      if (c < 0x80 || c == 0xB2) continue;
      EXPECT_NE(base_letter(c), 0) << path << ": byte " << int(c);
      if (std::find(accented.begin(), accented.end(), c) == accented.end()) accented.push_back(c);
    }
  }
  // French, Spanish and Italian write theirs, German its umlauts.
  EXPECT_GE(accented.size(), 12u);
  for (const DemoMenuFont& menu : demo_menu_fonts()) {
    if (menu.slot == LIB3D_SLOT_SCORE_FONT) continue;  // names and digits only
    SCOPED_TRACE(menu.file);
    const std::string path = DATA + "fonts/" + menu.file;
    BitmapFont font;
    font.separator[0] = 255, font.separator[2] = 255, font.separator[3] = 255;
    ASSERT_TRUE(font_load_png_strip(menu.slot, &font, path.c_str(), menu.characters));
    ImageRecord strip = {};
    img_read_png(path.c_str(), &strip);
    ASSERT_NE(strip.pixels, nullptr);
    for (unsigned char c : accented) {
      const FontGlyph* glyph = font_find_glyph(&font, c);
      const FontGlyph* base = font_find_glyph(&font, static_cast<unsigned char>(base_letter(c)));
      ASSERT_NE(glyph, nullptr) << "byte " << int(c) << " has no glyph";
      ASSERT_NE(base, nullptr);
      EXPECT_GT(glyph_ink(strip, *glyph), glyph_ink(strip, *base)) << "byte " << int(c);
    }
    std::free(strip.pixels);
  }
}

// The folder the build wrote and one written now hold the same files with the same bytes.
TEST_F(DemoDataFiles, TheGeneratorWritesTheSameBytesEveryTime) {
  namespace fs = std::filesystem;
  const TempFolder temp("demo-data");
  const fs::path fresh = temp.path();
  ASSERT_TRUE(demo_write_data_folder(fresh.string()));
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fresh / "data")) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), fresh);
    ++files;
    EXPECT_EQ(file_bytes(entry.path()), file_bytes(fs::path(VELLORAN_BUILD_DIR) / relative))
        << relative;
  }
  EXPECT_GT(files, 100);
}

}  // namespace
