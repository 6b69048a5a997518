// The raw layer cache: written from the table's picture, read back, and rebuilt when its size is
// wrong; a picture that cannot be used leaves a plain playfield.
#include "table/scene/internal/lamp_layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "table/data/internal/catalogue.h"
#include "table/scene/internal/lamp_records.h"
#include "table_fixtures.h"
#include "tools/demo_data/table_model.h"

namespace {

// Fills a picture whose bytes depend on both x and y, so a shifted, cropped or wrongly strided
// copy does not compare equal. The sums wrap at 256: at x 100, y 10 the first byte is 310 - 256 =
// 54, the second 50 and the third 100 ^ 10 = 110.
std::vector<uint8_t> pattern(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
      p[0] = uint8_t(x * 3 + y);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t(x ^ y);
      p[3] = 255;
    }
  return pixels;
}

void write_picture(const std::string& path, int width, int height) {
  make_parent_folders(path);
  std::vector<uint8_t> pixels = pattern(width, height);
  // The record only points at the pixels, so the vector has to outlive the write call below.
  ImageRecord record = {pixels.data(), width, height, 0, 0};
  img_write_png(path.c_str(), &record);
}

// Sets up a catalogue of one table, so row 0 is the only valid row. The tests use relative paths,
// and the cache folder for the table has to exist before a layer is written into it.
struct LampLayersTest : ::testing::Test {
  TempFolder folder{TempFolder::WORKING};
  std::string cache = "cache/table/eteint.raw";
  void SetUp() override {
    table_count = 1;
    // Copied to the heap because TearDown releases it with std::free.
    table_names[0] = strdup("table");
    std::strcpy(table_cache_path, "cache/");
    std::filesystem::create_directories("cache/table");
  }
  void TearDown() override {
    table_reset_state();
    std::free(table_names[0]);
    table_names[0] = nullptr;
    table_count = 0;
    table_cache_path[0] = 0;
  }
  // Compares all four bytes of each pixel, alpha included. The pointer must not be null and must
  // have LAMP_LAYER_BYTES readable bytes behind it.
  bool layer_is_pattern(const uint8_t* layer) {
    const std::vector<uint8_t> expected = pattern(LAMP_LAYER_WIDTH, LAMP_LAYER_HEIGHT);
    return std::memcmp(layer, expected.data(), LAMP_LAYER_BYTES) == 0;
  }
};

}  // namespace

TEST_F(LampLayersTest, CachePathJoinsCacheFolderTableAndLayer) {
  char path[256];
  ASSERT_TRUE(lamp_layer_cache_path(path, sizeof path, "allume", 0));
  EXPECT_STREQ(path, "cache/table/allume.raw");
  EXPECT_FALSE(lamp_layer_cache_path(path, sizeof path, "allume", 1));  // no such row
  // The joined path has 22 characters and needs 23 bytes with its terminator, so a buffer of 10 is
  // refused.
  EXPECT_FALSE(lamp_layer_cache_path(path, 10, "allume", 0));           // does not fit
}

TEST_F(LampLayersTest, MissingCacheIsWrittenFromThePictureAndReadBack) {
  write_picture("data/tables/table/gfx/eteint.png", LAMP_LAYER_WIDTH, LAMP_LAYER_HEIGHT);
  const uint8_t* layer = lamp_read_layer("eteint", 0);
  // An assertion that stops the test, because the comparison below would read through a null
  // pointer.
  ASSERT_EQ(layer, lamp_unlit_layer);
  EXPECT_TRUE(layer_is_pattern(layer));
  EXPECT_EQ(std::filesystem::file_size(cache), uintmax_t(LAMP_LAYER_BYTES));
  // The cache is read on its own now: the picture is no longer needed.
  std::filesystem::remove("data/tables/table/gfx/eteint.png");
  // Clears the shared buffer, so the second read has to fill it again and cannot pass on pixels
  // left from the first.
  std::memset(lamp_unlit_layer, 0, LAMP_LAYER_BYTES);
  EXPECT_TRUE(layer_is_pattern(lamp_read_layer("eteint", 0)));
  // A name that is not one of the known layers gives null, unlike a known layer without a picture,
  // which gives a plain one.
  EXPECT_EQ(lamp_read_layer("other", 0), nullptr);
}

TEST_F(LampLayersTest, CacheOfTheWrongSizeIsRebuilt) {
  write_picture("data/tables/table/gfx/eteint.png", LAMP_LAYER_WIDTH, LAMP_LAYER_HEIGHT);
  // Empty, far too short, one byte short and one byte long: only the exact size counts as a usable
  // cache. Each pass overwrites the good file left by the one before.
  for (size_t size :
       {size_t(0), size_t(100), size_t(LAMP_LAYER_BYTES - 1), size_t(LAMP_LAYER_BYTES + 1)}) {
    SCOPED_TRACE(size);
    write_file_bytes(cache, std::vector<uint8_t>(size, 0xAB));
    EXPECT_TRUE(layer_is_pattern(lamp_read_layer("eteint", 0)));
    EXPECT_EQ(std::filesystem::file_size(cache), uintmax_t(LAMP_LAYER_BYTES));
  }
}

TEST_F(LampLayersTest, UnusablePictureGivesAPlainPlayfieldAndNoCache) {
  write_picture("data/tables/table/gfx/allume.png", 576, 1000);  // not 576 x 1050
  for (const char* layer : {"allume", "rampe"}) {                // wrong size, missing
    SCOPED_TRACE(layer);
    const uint8_t* pixels = lamp_read_layer(layer, 0);
    ASSERT_NE(pixels, nullptr);
    // Steps one pixel at a time and compares its first two bytes with the very first byte of the
    // layer, which must therefore be one even shade.
    for (int i = 0; i < LAMP_LAYER_BYTES; i += 4) {
      ASSERT_EQ(pixels[i], pixels[0]);
      ASSERT_EQ(pixels[i + 1], pixels[0]);
    }
    // A plain layer saved here would have the right size and be read in place of a picture
    // supplied later.
    EXPECT_FALSE(std::filesystem::exists(std::string("cache/table/") + layer + ".raw"));
  }
}

// The bytes of a cache file given in memory: the same layer, the same cache file afterwards and
// the same rebuild as the file itself, with the picture there and without it, and for a row with
// no folder.
TEST_F(LampLayersTest, BytesInMemoryReadAsTheSameCacheFile) {
  write_picture("data/tables/table/gfx/eteint.png", LAMP_LAYER_WIDTH, LAMP_LAYER_HEIGHT);
  for (bool picture : {true, false}) {
    // The picture is there for the whole first pass and gone for the whole second one, so the
    // order of the two values matters.
    if (!picture) std::filesystem::remove("data/tables/table/gfx/eteint.png");
    for (size_t size : {size_t(0), size_t(100), size_t(LAMP_LAYER_BYTES - 1),
                        size_t(LAMP_LAYER_BYTES), size_t(LAMP_LAYER_BYTES + 1)}) {
      SCOPED_TRACE(std::to_string(size) + (picture ? " with the picture" : " without it"));
      const std::vector<uint8_t> bytes(size, 0xAB);
      write_file_bytes(cache, bytes);
      const uint8_t* read = lamp_read_layer("eteint", 0);
      // Copied out because both ways of reading fill the same global buffer, which is cleared
      // before the second one.
      const std::vector<uint8_t> from_file(read, read + LAMP_LAYER_BYTES);
      const std::vector<uint8_t> cache_after_file = read_file_bytes(cache);
      // The first read may have rebuilt the file, so the same starting bytes are put back before
      // the second.
      write_file_bytes(cache, bytes);
      std::memset(lamp_unlit_layer, 0, LAMP_LAYER_BYTES);
      const uint8_t* layer = lamp_read_layer_bytes("eteint", 0, bytes.data(), bytes.size());
      ASSERT_EQ(layer, lamp_unlit_layer);
      EXPECT_EQ(std::memcmp(layer, from_file.data(), LAMP_LAYER_BYTES), 0);
      EXPECT_EQ(read_file_bytes(cache), cache_after_file);
    }
  }
  // The right size for a cache, yet row 1 is past the single table, so these bytes must be ignored
  // and the plain layer returned.
  const std::vector<uint8_t> whole(LAMP_LAYER_BYTES, 0xAB);
  const uint8_t* plain_layer = lamp_read_layer("rampe", 1);
  const std::vector<uint8_t> plain(plain_layer, plain_layer + LAMP_LAYER_BYTES);
  // Without this the comparison below could not tell the plain layer from the bytes passed in.
  EXPECT_NE(plain[0], 0xAB);
  std::memset(lamp_ramp_layer, 0, LAMP_LAYER_BYTES);
  EXPECT_EQ(std::memcmp(lamp_read_layer_bytes("rampe", 1, whole.data(), whole.size()), plain.data(),
                        LAMP_LAYER_BYTES),
            0);
  EXPECT_EQ(lamp_read_layer_bytes("other", 0, whole.data(), whole.size()), nullptr);
}

TEST(LampDemoTablesTest, GeneratedLampsHavePixelsAndLightVisiblyBrighter) {
  TempFolder cache_folder{TempFolder::WORKING};
  // Joining an empty name leaves a separator at the end, which is needed because folder names are
  // appended straight to this string.
  const std::string cache = (cache_folder.path() / "").string();
  std::filesystem::current_path(demo_build_folder());
  table_load_catalogue();
  std::strcpy(table_cache_path, cache.c_str());
  for (const TableModel& model : demo_tables()) {
    SCOPED_TRACE(model.folder);
    // Table numbers start at 1 and catalogue rows at 0, so table 1 is row 0.
    const int row = model.number - 1;
    std::filesystem::create_directories(cache + model.folder);
    const uint8_t* unlit = lamp_read_layer("eteint", row);
    const uint8_t* lit = lamp_read_layer("allume", row);
    // An unusable picture leaves no cache file, so this shows that the lit layer came from a real
    // picture.
    ASSERT_TRUE(std::filesystem::exists(cache + model.folder + "/allume.raw"));
    std::vector<ModelElement> lamps = model.lights;
    lamps.insert(lamps.end(), model.targets.begin(), model.targets.end());
    // Posts and zones are matched by index: only as many zones as there are posts are lamps, taken
    // from the front of the list.
    for (size_t k = 0; k < model.posts.size(); ++k) lamps.push_back(model.zones[k]);
    for (const ModelElement& e : lamps) {
      if (e.x2 <= e.x1) continue;  // a light number the table does not use
      LampRecord* record = lamp_cut_record(e.x1, e.y1, e.x2 - e.x1, e.y2 - e.y1, e.angle, unlit,
                                           lit, LAMP_LAYER_WIDTH);
      ASSERT_NE(record->lit_pixels, nullptr) << e.x1 << "," << e.y1;
      // Lit, the lamp's middle is brighter than unlit.
      const size_t middle = (size_t(record->height / 2) * record->width + record->width / 2) * 3;
      const int lit_sum = record->lit_pixels[middle] + record->lit_pixels[middle + 1] +
                          record->lit_pixels[middle + 2];
      const int unlit_sum = record->unlit_pixels[middle] + record->unlit_pixels[middle + 1] +
                            record->unlit_pixels[middle + 2];
      // The margin is over the sum of three channels, so it asks for more than 20 levels a channel
      // on average.
      EXPECT_GT(lit_sum, unlit_sum + 60);
      // The caller owns the record and both blocks: the blocks go back with free, the record with
      // delete.
      std::free(record->unlit_pixels);
      std::free(record->lit_pixels);
      delete record;
    }
  }
  lamp_free_layers();
  table_cache_path[0] = 0;
  table_free_catalogue();
}
