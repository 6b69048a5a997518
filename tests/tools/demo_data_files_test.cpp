// The generated data folder read back by the game's own readers: every table's layout, element
// file and pictures at the exact size and kind the readers expect, the logo pictures, and every
// song played through the streaming renderer from its start to its end without a diagnostic.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/table.h"
#include "tools/demo_data/data_folder.h"
#include "tools/demo_data/table_model.h"

namespace {

const std::string DATA = std::string(VELLORAN_BUILD_DIR) + "/data/";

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
  testing::internal::CaptureStderr();
  ImageRecord picture;
  const bool loaded = load_picture(base, &picture);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(picture.width, kind.width);
  EXPECT_EQ(picture.height, kind.height);
  EXPECT_EQ(picture.is_grey, kind.grey ? 1 : 0);
  std::free(picture.pixels);
}

TEST(DemoDataFiles, EveryTableFolderReadsAtTheSizesItsReadersExpect) {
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
    testing::internal::CaptureStderr();
    EXPECT_TRUE(table_read_layout((gfx + "table.dat").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(table_layout_shape_count, model.layout_version == 2 ? 20 : 18);
  }
}

TEST(DemoDataFiles, TheLogoPicturesLoadAndTheLightningCarriesItsAlpha) {
  for (const char* name : {"env", "env1", "env2", "light", "thunder"})
    expect_picture(DATA + "logo/" + name, {name, 128, 128, false});
  ImageRecord thunder;
  ASSERT_TRUE(load_picture(DATA + "logo/thunder", &thunder));
  EXPECT_EQ(thunder.has_alpha, 1);
  std::free(thunder.pixels);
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

TEST(DemoDataFiles, EverySongPlaysThroughToItsEndWithoutADiagnostic) {
  std::vector<std::string> songs = {DATA + "sound/menu.zik"};
  for (const TableModel& model : demo_tables())
    songs.push_back(DATA + "tables/" + model.folder + "/sound/music.zik");
  mus_build_clip_table();
  for (const std::string& path : songs) {
    SCOPED_TRACE(path);
    mus_reset_playlist();
    testing::internal::CaptureStderr();
    ASSERT_EQ(mus_load_song(path.c_str()), 0);
    mus_current_song = mus_songs[0];
    mus_playlist_position = 0;
    mus_restart_current_song();
    mus_set_loop_song(1);
    mus_set_volume(1.0f);
    mus_set_fade_mode(MUS_FULL);
    const int blocks = blocks_to_the_end();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A few patterns: more than ten seconds, less than five minutes.
    EXPECT_GT(blocks, 10 * 44100 / MUS_BLOCK_FRAMES);
    EXPECT_LT(blocks, 5 * 60 * 44100 / MUS_BLOCK_FRAMES);
    mus_free_playlist();
  }
  mus_free_clip_table();
  mus_set_loop_song(0);
  mus_set_fade_mode(MUS_FADE_NONE);
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder the build wrote and one written now hold the same files with the same bytes.
TEST(DemoDataFiles, TheGeneratorWritesTheSameBytesEveryTime) {
  namespace fs = std::filesystem;
  const fs::path fresh =
      fs::temp_directory_path() / ("velloran-demo-data-" + std::to_string(getpid()));
  fs::remove_all(fresh);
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
  fs::remove_all(fresh);
}

}  // namespace
