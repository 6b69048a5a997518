// The table's nine sound effects: loaded from the generated table (WAVE and Ogg files), freed,
// loaded again without leaking, and a missing file left silent.
#include "table/scene/table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "table/data/internal/catalogue.h"
#include "table/data/table_data.h"
#include "table_fixtures.h"

namespace {

int chosen_row = 0;
int32_t test_table_choice() { return chosen_row; }

struct TableSoundsTest : ::testing::Test {
  TempFolder folder{TempFolder::WORKING};  // restores the current folder afterwards
  void SetUp() override {
    std::filesystem::current_path(demo_build_folder());
    table_load_catalogue();
    table_imports.table_choice = test_table_choice;
  }
  void TearDown() override {
    table_free_sounds();
    table_reset_imports();
    table_free_catalogue();
  }
};

int loaded_effects(int row) {
  int count = 0;
  for (const TableSoundEntry& entry : table_sound_entries) count += entry.effects[row] != nullptr;
  return count;
}

}  // namespace

TEST_F(TableSoundsTest, EveryGeneratedTableLoadsItsNineEffectsAndFreesThem) {
  ASSERT_GE(table_count, 2);
  for (int row = 0; row < table_count; ++row) {
    SCOPED_TRACE(table_names[row]);
    chosen_row = row;
    table_load_sounds();  // frees the previous row's set first
    EXPECT_EQ(table_sounds_loaded, row);
    EXPECT_EQ(loaded_effects(row), TABLE_SOUND_COUNT);
    if (row > 0) {
      EXPECT_EQ(loaded_effects(row - 1), 0);
    }
  }
  const int last = table_count - 1;
  table_free_sounds();
  EXPECT_EQ(table_sounds_loaded, -1);
  EXPECT_EQ(loaded_effects(last), 0);
  table_free_sounds();  // nothing loaded: nothing happens
  EXPECT_EQ(table_sounds_loaded, -1);
}

TEST_F(TableSoundsTest, StartingTwiceOnOneTableKeepsOneSet) {
  chosen_row = 0;
  table_load_sounds();
  table_load_sounds();  // the first set is freed (the sanitizer build reports a leak otherwise)
  EXPECT_EQ(loaded_effects(0), TABLE_SOUND_COUNT);
  EXPECT_EQ(table_sounds_loaded, 0);
}

TEST_F(TableSoundsTest, MissingFileLeavesThatEffectSilent) {
  TempFolder copy{TempFolder::WORKING};
  const std::filesystem::path source =
      std::filesystem::path(demo_build_folder()) / "data/tables" / table_names[0];
  const std::filesystem::path target = copy.path() / "data/tables" / table_names[0];
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy(source, target, std::filesystem::copy_options::recursive);
  std::filesystem::remove(target / "sound/special.snd");
  chosen_row = 0;
  table_load_sounds();
  EXPECT_EQ(table_sound_special[0], nullptr);
  EXPECT_EQ(loaded_effects(0), TABLE_SOUND_COUNT - 1);
}
