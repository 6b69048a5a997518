// Language files: the generated five fill every slot, texts go where the fixed table says,
// and short, unterminated, over-long or absent files fill what they can.
#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game_fixture.h"
#include "platform/diagnostics_capture.h"

namespace {

// Language text slots that no text of a file fills.
const int unfilled_slots[] = {1, 6, 7, 8, 11, 12, 16, 18, 21, 29, 30, 31, 32, 34, 35, 39, 40, 75};

// The expected state of a slot is the negation of this, so a listed slot that gets a text fails
// the test just as an unlisted one left null does.
bool slot_is_unfilled(int slot) {
  for (int s : unfilled_slots) {
    if (s == slot) return true;
  }
  return false;
}

// One row for each array of texts outside cfg_texts. Where filled is below count, the entries from
// filled up to count must stay null: of the 20 page lines, the last two.
struct Group {
  const char* name;
  char** texts;
  int filled;  // entries a complete file fills
  int count;
};

const Group groups[] = {
    {"player names", cfg_player_names, 4, 4}, {"mode names", cfg_mode_names, 3, 3},
    {"sound words", cfg_sound_words, 2, 2},   {"upload words", cfg_upload_words, 3, 3},
    {"key names", cfg_key_names, 32, 32},     {"message lines", cfg_message_lines, 7, 7},
    {"page lines", cfg_page_lines, 18, 20},
};

// A file whose text t reads "T<t>", with notes between the quotes.
std::string numbered_file(int texts) {
  std::string file;
  for (int t = 1; t <= texts; t++)
    file += "note " + std::to_string(t) + "\r\n\"T" + std::to_string(t) + "\"\n";
  return file;
}

using LanguageTest = GameFolderTest;

TEST_F(LanguageTest, EveryGeneratedLanguageFillsEverySlot) {
  // The language files are opened by a path relative to the current folder, so the test moves to
  // the build folder, which holds the generated ones.
  std::filesystem::current_path(VELLORAN_BUILD_DIR);
  for (int language = 0; language < CFG_LANGUAGE_COUNT; language++) {
    cfg_language = language;
    plat_diagnostics_capture_start();
    cfg_load_language();
    EXPECT_EQ(plat_diagnostics_capture_take(), "") << language;
    for (int slot = 0; slot < CFG_TEXT_SLOTS; slot++) {
      EXPECT_EQ(cfg_texts[slot] != nullptr, !slot_is_unfilled(slot)) << language << " " << slot;
    }
    for (const Group& group : groups) {
      for (int i = 0; i < group.count; i++) {
        EXPECT_EQ(group.texts[i] != nullptr, i < group.filled) << group.name << " " << i;
      }
    }
    EXPECT_GT(std::strlen(cfg_player_names[0]), 0u);
    // The cast is needed where char is signed: there the byte 0xB2 would read as -78 and never
    // equal 0xB2.
    EXPECT_EQ(static_cast<uint8_t>(cfg_page_lines[0][0]), 0xB2) << "the page opens on a heading";
    // Every byte is one the demo fonts draw (a space advances; 0xB2 marks a heading line), the
    // accented capitals of the menu fonts included.
    const std::string drawable =
        std::string(" 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?*:.()-'") +
        "\xDC\xD6\xC4\xC0\xC1\xC2\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD9\xDA\xDB";
    auto check = [&](const char* text, bool page_line) {
      if (!text) return;
      for (const char* c = text; *c; c++) {
        // The heading mark is accepted only as the first byte of a page line; anywhere else it is
        // looked up like other bytes and fails.
        if (page_line && c == text && static_cast<uint8_t>(*c) == 0xB2) continue;
        EXPECT_NE(drawable.find(*c), std::string::npos)
            << language << ": byte " << int(static_cast<uint8_t>(*c)) << " in " << text;
      }
    };
    for (char* text : cfg_texts) check(text, false);
    for (const Group& group : groups) {
      // The arrays are compared by address, so the heading mark is allowed for the page lines
      // alone.
      for (int i = 0; i < group.count; i++) check(group.texts[i], group.texts == cfg_page_lines);
    }
  }
}

TEST_F(LanguageTest, TextsGoWhereTheTableSaysNotInFileOrder) {
  write_file("data/txt/language0.txt", numbered_file(132));
  cfg_language = 0;
  cfg_load_language();
  struct Case {
    char* const* destination;
    const char* expected;
  };
  const Case cases[] = {
      {&cfg_player_names[0], "T1"},    {&cfg_player_names[3], "T4"}, {&cfg_mode_names[2], "T7"},
      {&cfg_texts[17], "T8"},          {&cfg_texts[0], "T9"},        {&cfg_texts[36], "T11"},
      {&cfg_sound_words[0], "T13"},    {&cfg_sound_words[1], "T14"}, {&cfg_texts[9], "T18"},
      {&cfg_texts[33], "T19"},         {&cfg_texts[24], "T27"},      {&cfg_texts[38], "T32"},
      {&cfg_texts[22], "T35"},         {&cfg_texts[57], "T43"},      {&cfg_texts[60], "T44"},
      {&cfg_texts[58], "T45"},         {&cfg_texts[77], "T53"},      {&cfg_texts[53], "T55"},
      {&cfg_texts[64], "T61"},         {&cfg_texts[66], "T63"},      {&cfg_upload_words[2], "T66"},
      {&cfg_texts[67], "T67"},         {&cfg_texts[73], "T72"},      {&cfg_texts[76], "T74"},
      {&cfg_texts[72], "T75"},         {&cfg_key_names[0], "T76"},   {&cfg_key_names[31], "T107"},
      {&cfg_message_lines[6], "T114"}, {&cfg_page_lines[0], "T115"}, {&cfg_page_lines[17], "T132"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(*c.destination, nullptr) << c.expected;
    EXPECT_STREQ(*c.destination, c.expected);
  }
  // Texts 33 and 34 are read and not kept anywhere.
  for (int slot = 0; slot < CFG_TEXT_SLOTS; slot++) {
    if (!cfg_texts[slot]) continue;
    EXPECT_STRNE(cfg_texts[slot], "T33");
    EXPECT_STRNE(cfg_texts[slot], "T34");
  }
  // Slot 75 is one that no text fills, and 500 lies far above the highest slot used here, 77. Both
  // read as an empty string, so a caller gets no null.
  EXPECT_STREQ(cfg_language_text(75), "");
  EXPECT_STREQ(cfg_language_text(500), "");
}

TEST_F(LanguageTest, FilesWithMissingOrExtraQuotesFillWhatTheyCan) {
  cfg_language = 0;
  // Three texts, the last never closed: it runs to the end of the file.
  write_file("data/txt/language0.txt", "\"ONE\" \"TWO\"\n\"THREE IS OPEN\n");
  plat_diagnostics_capture_start();
  cfg_load_language();
  // The open text costs one diagnostic line but is still kept, with its final line end. The
  // entries after it stay null.
  EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1);
  EXPECT_STREQ(cfg_player_names[0], "ONE");
  EXPECT_STREQ(cfg_player_names[1], "TWO");
  EXPECT_STREQ(cfg_player_names[2], "THREE IS OPEN\n");
  EXPECT_EQ(cfg_player_names[3], nullptr);
  EXPECT_EQ(cfg_texts[0], nullptr);

  // A stray quote turns the notes into texts from there on; texts past the 132nd are not read.
  write_file("data/txt/language0.txt", "\"A\" \" \"B\"" + numbered_file(140));
  cfg_load_language();
  EXPECT_STREQ(cfg_player_names[0], "A");
  EXPECT_STREQ(cfg_player_names[1], " ");
  EXPECT_STREQ(cfg_player_names[2], "note 1\r\n");
  EXPECT_STREQ(cfg_page_lines[17], "\nnote 130\r\n");
}

TEST_F(LanguageTest, ATextLongerThanItsBufferKeepsItsFirst511Bytes) {
  // The second text follows with no gap, so it reads "NEXT" only if the reader drops the rest of
  // the 700 letters and goes on to the closing quote.
  std::string file = "\"" + std::string(700, 'L') + "\"\"NEXT\"";
  write_file("data/txt/language0.txt", file);
  cfg_language = 0;
  cfg_load_language();
  ASSERT_NE(cfg_player_names[0], nullptr);
  EXPECT_EQ(std::strlen(cfg_player_names[0]), size_t(CFG_TEXT_SIZE - 1));
  EXPECT_STREQ(cfg_player_names[1], "NEXT");
}

TEST_F(LanguageTest, ALanguageWithNoFileLeavesEveryTextEmpty) {
  write_file("data/txt/language0.txt", numbered_file(132));
  cfg_language = 0;
  cfg_load_language();
  // Makes sure the first load did fill the slots; otherwise the null checks below would pass
  // without showing that the second load clears them.
  ASSERT_NE(cfg_texts[0], nullptr);
  cfg_language = 7;
  plat_diagnostics_capture_start();
  cfg_load_language();
  // An absent file is passed over without a diagnostic, unlike the unclosed text above, which
  // reports one line.
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  for (int slot = 0; slot < CFG_TEXT_SLOTS; slot++) EXPECT_EQ(cfg_texts[slot], nullptr);
  for (const Group& group : groups) {
    for (int i = 0; i < group.count; i++) EXPECT_EQ(group.texts[i], nullptr);
  }
}

}  // namespace
