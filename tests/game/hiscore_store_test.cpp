// High scores: ranking and insertion, the store's slots by table number, the file image, and
// damaged files kept aside and replaced.
#include "game/screens/hiscore_store.h"
#include "game/game.h"
#include "game_fixture.h"
#include "platform/diagnostics_capture.h"

namespace {

const int32_t defaults[HISCORE_ENTRY_COUNT] = {5000000, 4000000, 3000000, 2000000, 1500000,
                                               1000000, 800000,  600000,  400000,  200000};

using HighScoreTest = GameFolderTest;

TEST_F(HighScoreTest, DefaultsFillTheListAndEverySlot) {
  for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
    EXPECT_STREQ(hiscore_list[k].name, "Z.A.V.");
    EXPECT_EQ(hiscore_list[k].score, defaults[k]);
    EXPECT_EQ(hiscore_store[63][k].score, defaults[k]);
  }
}

TEST_F(HighScoreTest, ANewScoreRanksAndIsInsertedAtTheTopMiddleBottomOrNotAtAll) {
  struct Case {
    int32_t score;
    int rank;
  };
  const Case cases[] = {
      {6000000, 0}, {5000000, 0},  // a score equal to a listed one ranks above it
      {3000000, 2}, {2500000, 3}, {200001, 9}, {200000, 9}, {199999, 10}, {-5, 10},
  };
  for (const Case& c : cases) {
    hiscore_set_defaults();
    hiscore_current_score = c.score;
    hiscore_new_rank = hiscore_rank();
    EXPECT_EQ(hiscore_new_rank, c.rank) << c.score;
    hiscore_insert_blank();
    for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
      int32_t expected = k < c.rank ? defaults[k] : k == c.rank ? c.score : defaults[k - 1];
      EXPECT_EQ(hiscore_list[k].score, expected) << c.score << " entry " << k;
      EXPECT_STREQ(hiscore_list[k].name, k == c.rank ? "" : "Z.A.V.") << c.score << " " << k;
    }
  }
}

TEST_F(HighScoreTest, RowsOfTheCatalogueAddressTheSlotOfTheirTableNumber) {
  set_catalogue({1, 2, 3, 7});
  hiscore_store[7][0].score = 7777777;
  std::strcpy(hiscore_store[7][0].name, "SEVEN");
  hiscore_get_table(4);
  EXPECT_EQ(hiscore_list[0].score, 7777777);
  EXPECT_STREQ(hiscore_list[0].name, "SEVEN");
  hiscore_list[9].score = 1;
  hiscore_put_table(4);
  EXPECT_EQ(hiscore_store[7][9].score, 1);
  EXPECT_EQ(hiscore_store[4][9].score, 200000);
  // Rows outside the catalogue copy nothing.
  plat_diagnostics_capture_start();
  hiscore_get_table(5);
  hiscore_get_table(0);
  EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 2);
  EXPECT_EQ(hiscore_list[0].score, 7777777);
}

TEST_F(HighScoreTest, TheFileIsTheStoreImageAndReadsBack) {
  hiscore_store[0][0] = HighScoreEntry{"FIRST", 123456789};
  hiscore_store[2][3] = HighScoreEntry{"ABCDEFGHIJKLM", 1999999};
  hiscore_store[63][9] = HighScoreEntry{"LAST", -7};
  ASSERT_TRUE(hiscore_save_file((folder + "/highscores.dat").c_str()));
  std::string bytes = read_file(folder + "/highscores.dat");
  ASSERT_EQ(bytes.size(), size_t(HISCORE_FILE_BYTES));
  EXPECT_EQ(bytes.substr(0, 6), std::string("FIRST\0", 6));
  EXPECT_EQ(bytes.substr(16, 4), std::string("\x15\xCD\x5B\x07", 4));  // 123456789, little end
  EXPECT_EQ(bytes.substr(2 * 200 + 3 * 20, 14), std::string("ABCDEFGHIJKLM\0", 14));
  EXPECT_EQ(bytes.substr(63 * 200 + 9 * 20 + 16, 4), std::string("\xF9\xFF\xFF\xFF", 4));
  hiscore_set_defaults();
  plat_diagnostics_capture_start();
  EXPECT_EQ(hiscore_load_file((folder + "/highscores.dat").c_str()), HISCORE_FILE_READ);
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  EXPECT_EQ(hiscore_store[0][0].score, 123456789);
  EXPECT_STREQ(hiscore_store[2][3].name, "ABCDEFGHIJKLM");
  EXPECT_EQ(hiscore_store[63][9].score, -7);
  EXPECT_EQ(hiscore_load_file((folder + "/absent.dat").c_str()), HISCORE_FILE_MISSING);
}

// Each slot s holds scores of its own (s + 1) * 10000000 - k, so that every record tells where
// it came from; those of slots 0 to 3 only, the rest keep the defaults.
void fill_own_scores() {
  for (int slot = 0; slot < 4; slot++) {
    for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
      hiscore_store[slot][k] = HighScoreEntry{"OWN", (slot + 1) * 10000000 - k};
    }
  }
}

std::string store_image() {
  std::vector<uint8_t> image(HISCORE_FILE_BYTES);
  hiscore_encode_store(image.data());
  return std::string(image.begin(), image.end());
}

// A file cut in the middle of table 3's list keeps tables 0 to 2 and the whole records of 3; the
// rest are the defaults. The damaged file is kept as .bad and the mended store takes its place.
TEST_F(HighScoreTest, ACutFileKeepsEveryWholeRecord) {
  fill_own_scores();
  for (int k = 0; k < 4; k++) hiscore_store[3][k].score = 9000000 - k;  // above the defaults
  const std::string whole = store_image();
  const std::string cut = whole.substr(0, 3 * 200 + 4 * 20 + 7);
  const std::string path = folder + "/highscores.dat";
  write_file(path, cut);
  hiscore_set_defaults();
  plat_diagnostics_capture_start();
  EXPECT_EQ(hiscore_load_file(path.c_str()), HISCORE_FILE_READ);
  EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1);
  for (int slot = 0; slot < 3; slot++) {
    for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
      EXPECT_EQ(hiscore_store[slot][k].score, (slot + 1) * 10000000 - k) << slot << " " << k;
      EXPECT_STREQ(hiscore_store[slot][k].name, "OWN");
    }
  }
  for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
    EXPECT_EQ(hiscore_store[3][k].score, k < 4 ? 9000000 - k : defaults[k]) << k;
    EXPECT_STREQ(hiscore_store[3][k].name, k < 4 ? "OWN" : "Z.A.V.") << k;
    EXPECT_EQ(hiscore_store[4][k].score, defaults[k]);
    EXPECT_EQ(hiscore_store[63][k].score, defaults[k]);
  }
  EXPECT_EQ(read_file(path + ".bad"), cut);
  EXPECT_EQ(read_file(path), store_image());
}

TEST_F(HighScoreTest, ADamagedFileIsKeptAsideAndMendedRecordByRecord) {
  fill_own_scores();
  const std::string whole = store_image();
  std::string unterminated = whole;
  for (int i = 0; i < HISCORE_NAME_SIZE; i++) unterminated[2 * 200 + 20 + i] = 'N';
  std::string unordered = whole;
  unordered[1 * 200 + 4 * 20 + 16 + 3] = 0x7F;  // entry 4 of slot 1 now outscores the rest
  struct Case {
    const char* what;
    std::string bytes;
    int32_t slot_0_first;  // what the first record of slot 0 reads as afterwards
  };
  const Case cases[] = {{"empty", "", 5000000},
                        {"long", whole + "x", 10000000},
                        {"name without its end", unterminated, 10000000},
                        {"out of order", unordered, 10000000}};
  const std::string path = folder + "/highscores.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path + ".bad");
    write_file(path, c.bytes);
    hiscore_set_defaults();
    plat_diagnostics_capture_start();
    EXPECT_EQ(hiscore_load_file(path.c_str()), HISCORE_FILE_READ);
    EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1);
    EXPECT_EQ(read_file(path + ".bad"), c.bytes);
    EXPECT_EQ(read_file(path), store_image()) << "the mended store is written in its place";
    EXPECT_EQ(hiscore_store[0][0].score, c.slot_0_first);
    EXPECT_EQ(hiscore_store[3][9].score, c.bytes.empty() ? 200000 : 39999991);
  }
  // The unterminated name is cut to the field; the unordered slot is put back in rank order with
  // every one of its records.
  EXPECT_EQ(hiscore_store[1][0].score, int32_t(0x7F312CFC));  // 19999996 is 0x01312CFC
  for (int k = 1; k < HISCORE_ENTRY_COUNT; k++) {
    EXPECT_LE(hiscore_store[1][k].score, hiscore_store[1][k - 1].score) << k;
  }
  write_file(path, unterminated);
  plat_diagnostics_capture_start();
  hiscore_load_file(path.c_str());
  plat_diagnostics_capture_take();
  EXPECT_STREQ(hiscore_store[2][1].name, "NNNNNNNNNNNNNNN");
  EXPECT_EQ(hiscore_store[2][1].score, 29999999);
}

}  // namespace
