// High scores: ranking and insertion, the store's slots by table number, the file image, and
// damaged files kept aside and replaced.
#include "game_fixture.h"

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
  testing::internal::CaptureStderr();
  hiscore_get_table(5);
  hiscore_get_table(0);
  EXPECT_EQ(count_lines(testing::internal::GetCapturedStderr()), 2);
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
  testing::internal::CaptureStderr();
  EXPECT_TRUE(hiscore_load_file((folder + "/highscores.dat").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(hiscore_store[0][0].score, 123456789);
  EXPECT_STREQ(hiscore_store[2][3].name, "ABCDEFGHIJKLM");
  EXPECT_EQ(hiscore_store[63][9].score, -7);
  EXPECT_FALSE(hiscore_load_file((folder + "/absent.dat").c_str()));
}

TEST_F(HighScoreTest, ADamagedFileIsKeptAsideAndReplacedByTheDefaults) {
  std::vector<uint8_t> image(HISCORE_FILE_BYTES);
  hiscore_encode_store(image.data());
  std::string whole(image.begin(), image.end());
  std::string unterminated = whole;
  for (int i = 0; i < HISCORE_NAME_SIZE; i++) unterminated[5 * 200 + 20 + i] = 'N';
  std::string unordered = whole;
  unordered[9 * 200 + 4 * 20 + 16 + 3] = 0x7F;  // entry 4 now outscores entry 3
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {{"empty", ""},
                        {"short", whole.substr(0, 100)},
                        {"long", whole + "x"},
                        {"name without its end", unterminated},
                        {"out of order", unordered}};
  const std::string path = folder + "/highscores.dat";
  for (const Case& c : cases) {
    std::filesystem::remove(path + ".bad");
    write_file(path, c.bytes);
    hiscore_store[1][0].score = 42;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(hiscore_load_file(path.c_str()));
    EXPECT_EQ(count_lines(testing::internal::GetCapturedStderr()), 1) << c.what;
    EXPECT_EQ(read_file(path + ".bad"), c.bytes) << c.what;
    EXPECT_EQ(read_file(path), whole) << c.what << ": the defaults are written in its place";
    EXPECT_EQ(hiscore_store[1][0].score, 5000000) << c.what;
  }
}

}  // namespace
