// The score display: glyphs cut from the font strip, refused fonts, texts the panel cannot show,
// the line's priorities and countdowns, the end-of-ball and tilt lines, and dots kept inside.
#include <cstring>
#include <string>
#include <vector>

#include "sim/internal/dmd_display.h"
#include "sim/internal/rules_reset.h"
#include "sim/internal/rules_state.h"
#include "tests/sim/sim_fixture.h"
#include "tools/writers/panel_font_writer.h"

namespace {

const char* language_text(int entry) {
  switch (entry) {
    case DMD_TEXT_MULTIPLIER: return "MULTIPLIER";
    case DMD_TEXT_EXTRA_BALL: return "EXTRA BALL";
    case DMD_TEXT_TILT: return "TILT";
    case DMD_TEXT_END_OF_BALL: return "END OF BALL";
    default: return nullptr;
  }
}

class DmdTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim_imports.language_text = language_text;
    ASSERT_TRUE(load_font(panel_font_synthetic()));
    rules_ibonus = rules_multiplier_message_ticks = rules_extraball_message_ticks = 0;
    rules_message_ticks = rules_message_value = 0;
    rules_message_text[0] = 0;
    rules_score = 0;
    rules_multi = 0;
    rules_current_multiplier = 1;
    game_ball_end_countdown = game_tilted = 0;
    rules_bonus_level = 0;
  }

  bool load_font(const std::vector<uint8_t>& bytes) {
    fixture_write_file(file("font.raw"), bytes);
    return dmd_load_font_file(file("font.raw").c_str());
  }

  // The buffer as it looks with only this text, centred on the main line.
  static std::vector<uint8_t> line_of(const std::string& text) {
    std::memset(dmd_buffer, 0, sizeof dmd_buffer);
    dmd_draw_text(text.c_str(), DMD_LINE_CENTRE - dmd_measure_text(text.c_str()) / 2, DMD_LINE_ROW);
    return std::vector<uint8_t>(dmd_buffer, dmd_buffer + DMD_BUFFER_BYTES);
  }
  static std::vector<uint8_t> composed() {
    dmd_compose_line();
    return std::vector<uint8_t>(dmd_buffer, dmd_buffer + DMD_BUFFER_BYTES);
  }
  // The line of a frame of `ticks` rules ticks: the countdowns run, then the line is composed.
  static std::vector<uint8_t> after_ticks(int ticks) {
    dmd_count_down(ticks);
    return composed();
  }
  static uint8_t dot(int column, int row, int channel = 0) {
    return dmd_buffer[(row * DMD_WIDTH + column) * DMD_DOT_BYTES + channel];
  }
  // Columns of a row that hold a lit dot.
  static std::vector<int> lit_columns(int row) {
    std::vector<int> columns;
    for (int c = 0; c < DMD_WIDTH; ++c)
      if (dot(c, row)) columns.push_back(c);
    return columns;
  }
  static int lit_dots() {
    int count = 0;
    for (int i = 0; i < DMD_BUFFER_BYTES; ++i) count += dmd_buffer[i] != 0;
    return count;
  }
};

}  // namespace

TEST_F(DmdTest, GlyphsAreCutFromTheStripInAlphabetOrder) {
  int column = 0;
  for (int g = 0; g < DMD_GLYPH_COUNT; ++g) {
    EXPECT_EQ(dmd_glyphs[g].first_column, column) << g;
    EXPECT_EQ(dmd_glyphs[g].width, panel_font_synthetic_width(g)) << g;
    column += panel_font_synthetic_width(g) + 1;
  }
  EXPECT_EQ(dmd_glyph_of('x'), 11);
  EXPECT_EQ(dmd_glyph_of('Z'), 37);
  for (char c : {'a', 'y', '*', '\0', char(0xB0)}) EXPECT_EQ(dmd_glyph_of(c), -1) << int(c);
}

TEST_F(DmdTest, DrawnFontKeepsEveryGlyphWhole) {
  const std::vector<PanelGlyph> drawn = panel_font_drawn_glyphs();
  ASSERT_TRUE(load_font(panel_font_drawn()));
  for (int g = 0; g < DMD_GLYPH_COUNT; ++g) EXPECT_EQ(dmd_glyphs[g].width, drawn[g].width) << g;
}

TEST_F(DmdTest, DemoDataFontLoadsThroughThePathResolver) {
  // The generated data folder, reached from the build folder as the game reaches it from its own.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(VELLORAN_BUILD_DIR);
  bool loaded = dmd_load_font();
  std::filesystem::current_path(previous);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(dmd_glyphs[37].width, panel_font_drawn_glyphs()[37].width);
}

TEST_F(DmdTest, ShortOrMissingFontIsRefusedAndDrawsNothing) {
  std::vector<uint8_t> font = panel_font_synthetic();
  font.pop_back();
  EXPECT_FALSE(load_font(font));
  for (const DmdGlyph& glyph : dmd_glyphs) EXPECT_EQ(glyph.width, 0);
  std::memset(dmd_buffer, 0, sizeof dmd_buffer);
  EXPECT_EQ(dmd_draw_text("10 AB", 0, 0), 5);
  EXPECT_EQ(lit_dots(), 0);
  EXPECT_FALSE(dmd_load_font_file(file("absent.raw").c_str()));
}

TEST_F(DmdTest, FontScanStopsAtTheStripsLastColumn) {
  // Every column lit: one glyph as wide as the strip, and no others.
  EXPECT_FALSE(load_font(std::vector<uint8_t>(DMD_FONT_BYTES, 7)));
  EXPECT_EQ(dmd_glyphs[0].first_column, 0);
  EXPECT_EQ(dmd_glyphs[0].width, DMD_FONT_WIDTH);
  for (int g = 1; g < DMD_GLYPH_COUNT; ++g) EXPECT_EQ(dmd_glyphs[g].width, 0) << g;

  // Glyphs too wide for the strip: those that fit are kept, the last one running to its edge.
  std::vector<PanelGlyph> wide(DMD_GLYPH_COUNT, PanelGlyph{24, std::vector<uint8_t>(24 * 16, 3)});
  EXPECT_FALSE(load_font(panel_font_strip(wide, 0)));
  EXPECT_EQ(dmd_glyphs[26].first_column, 26 * 25);
  EXPECT_EQ(dmd_glyphs[26].width, 24);
  EXPECT_EQ(dmd_glyphs[27].width, 0);
}

TEST_F(DmdTest, TextSkipsWhatThePanelCannotShow) {
  std::memset(dmd_buffer, 0, sizeof dmd_buffer);
  // A lower-case word, a space, 1 and 0: only the digits, from 5 columns after the start.
  EXPECT_EQ(dmd_draw_text("pts 10", 20, 2), 25 + 8 + 3 + 8 + 3);
  EXPECT_EQ(dmd_measure_text("pts 10"), 5 + 8 + 3 + 8 + 3);
  std::vector<int> expected;
  for (int c = 25; c < 33; ++c) expected.push_back(c);
  for (int c = 36; c < 44; ++c) expected.push_back(c);
  for (int row = 2; row < 18; ++row) EXPECT_EQ(lit_columns(row), expected) << row;
  EXPECT_EQ(dot(25, 2), 2);  // glyph 1's own pixel value
  EXPECT_EQ(dot(36, 17), 1);
  EXPECT_EQ(dot(25, 2, 1) + dot(25, 2, 2), 0);  // only the dot's first byte is written
  EXPECT_EQ(lit_dots(), 16 * 16);

  struct Case {
    const char* text;
    int width;
  };
  const Case cases[] = {{"", 0},
                        {" ", 5},
                        {"!", 6},
                        {"3x4", 11 + 10 + 11},
                        {"A*B", 24},
                        {"a-b", 0},
                        {"Z Z", 12 + 5 + 12}};
  for (const Case& c : cases) EXPECT_EQ(dmd_measure_text(c.text), c.width) << c.text;
}

TEST_F(DmdTest, ScoreOfZeroIsCentredOnTheLine) {
  dmd_compose_line();
  std::vector<int> expected;
  for (int c = 123 - (8 + 3) / 2; c < 123 - (8 + 3) / 2 + 8; ++c) expected.push_back(c);
  EXPECT_EQ(lit_columns(DMD_LINE_ROW), expected);
  EXPECT_EQ(lit_columns(DMD_LINE_ROW + 15), expected);
  EXPECT_TRUE(lit_columns(DMD_LINE_ROW - 1).empty());
  EXPECT_TRUE(lit_columns(DMD_LINE_ROW + 16).empty());
  rules_score = 42;
  EXPECT_EQ(composed(), line_of("42"));
}

TEST_F(DmdTest, LinePriorityCountsDownOnlyWhatIsShown) {
  rules_ibonus = 2;
  rules_valeur_bonus = 1000;
  rules_current_multiplier = 2;
  rules_multi = 2;
  rules_multipliers[2] = 4;
  rules_multiplier_message_ticks = 1;
  rules_extraball_message_ticks = 1;
  rules_message_ticks = 2;
  rules_message_value = 0;
  std::strcpy(rules_message_text, "HELLO");
  rules_score = 1234;
  // Composing shows the line and counts nothing; each tick counts down the line shown.
  EXPECT_EQ(composed(), line_of("* 2000 *"));
  EXPECT_EQ(composed(), line_of("* 2000 *"));
  const char* sequence[] = {"* 2000 *", "MULTIPLIER 4", "EXTRA BALL", "HELLO",
                            "HELLO",    "1234",         "1234"};
  for (const char* text : sequence) {
    SCOPED_TRACE(text);
    EXPECT_EQ(after_ticks(1), line_of(text));
    if (rules_ibonus == 1) {
      EXPECT_EQ(rules_message_ticks, 2);  // a running message waits
    }
  }
  EXPECT_EQ(rules_ibonus + rules_multiplier_message_ticks + rules_extraball_message_ticks, 0);
  EXPECT_EQ(rules_message_ticks, 0);

  // A frame of several ticks counts them through the lines in their order, each line losing
  // only the ticks it was shown for.
  rules_ibonus = 2;
  rules_multiplier_message_ticks = rules_extraball_message_ticks = 1;
  rules_message_ticks = 2;
  EXPECT_EQ(after_ticks(3), line_of("EXTRA BALL"));
  EXPECT_EQ(rules_message_ticks, 2);
  EXPECT_EQ(after_ticks(5), line_of("1234"));
  EXPECT_EQ(rules_ibonus + rules_multiplier_message_ticks + rules_extraball_message_ticks, 0);
  EXPECT_EQ(rules_message_ticks, 0);
}

TEST_F(DmdTest, ValuedMessageShowsSecondsLeftThenItsValue) {
  rules_message_ticks = 200;
  rules_message_value = 5;
  rules_current_multiplier = 3;
  std::strcpy(rules_message_text, "LOOP");
  // Runs of equal lines: which text, for how many ticks.
  std::vector<std::pair<std::string, int>> seen;
  const char* candidates[] = {"LOOP 3", "LOOP 2", "LOOP 1", "LOOP 0", "* 15 *", "0"};
  for (int frame = 0; frame < 201; ++frame) {
    std::vector<uint8_t> got = after_ticks(1);
    std::string which = "?";
    for (const char* text : candidates)
      if (got == line_of(text)) which = text;
    if (seen.empty() || seen.back().first != which) seen.push_back({which, 0});
    seen.back().second++;
  }
  const std::vector<std::pair<std::string, int>> expected = {
      {"LOOP 3", 20}, {"LOOP 2", 60}, {"LOOP 1", 60}, {"LOOP 0", 9}, {"* 15 *", 50}, {"0", 2}};
  EXPECT_EQ(seen, expected);
}

TEST_F(DmdTest, EndOfBallAndTiltReplaceTheLine) {
  rules_ibonus = 6;
  rules_valeur_bonus = 10;
  rules_bonus_level = 2;
  struct Case {
    int countdown;
    int tilted;
    const char* text;
  };
  const Case cases[] = {{76, 0, "END OF BALL"}, {75, 0, "500000"}, {1, 0, "500000"},
                        {0, 0, "* 10 *"},       {76, 1, "TILT"},   {0, 1, "TILT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    game_ball_end_countdown = c.countdown;
    game_tilted = c.tilted;
    EXPECT_EQ(after_ticks(1), line_of(c.text));
  }
  EXPECT_EQ(rules_ibonus, 0);  // the bonus beneath counted down all the while
}

TEST_F(DmdTest, DotsStayInsideTheBuffer) {
  std::memset(dmd_buffer, 0, sizeof dmd_buffer);
  dmd_draw_text("8", 243, 0);    // right edge: 3 of its 8 columns
  dmd_draw_text("8", -5, 50);    // left and bottom edges: 3 columns, 4 rows
  dmd_draw_text("8", 100, -10);  // top edge: 6 rows
  dmd_draw_text("88", 2000, 2000);
  dmd_draw_text(nullptr, 0, 0);
  EXPECT_EQ(lit_columns(0),
            (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 243, 244, 245}));
  EXPECT_TRUE(lit_columns(16).empty());  // nothing wraps onto the next row
  EXPECT_TRUE(lit_columns(49).empty());
  EXPECT_EQ(lit_columns(53), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(lit_dots(), 3 * 16 + 3 * 4 + 8 * 6);

  // A 255-character message, far wider than the panel, with its seconds appended.
  std::memset(rules_message_text, 'W', RULES_MESSAGE_SIZE - 1);
  rules_message_text[RULES_MESSAGE_SIZE - 1] = 0;
  rules_message_ticks = 500;
  rules_message_value = 1;
  dmd_compose_line();
  for (int row = 0; row < DMD_HEIGHT; ++row) {
    bool on_line = row >= DMD_LINE_ROW && row < DMD_LINE_ROW + DMD_FONT_HEIGHT;
    EXPECT_EQ(lit_columns(row).empty(), !on_line) << row;
  }
  EXPECT_GT(lit_columns(DMD_LINE_ROW).size(), 180u);  // the panel is filled from edge to edge
  for (int i = 0; i < DMD_BUFFER_BYTES; i += DMD_DOT_BYTES)
    ASSERT_EQ(dmd_buffer[i + 1] + dmd_buffer[i + 2], 0) << i;
}
