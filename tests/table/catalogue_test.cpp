// The catalogue: index.txt groups, titles, side words, sorting, and the refusal of entries the
// game cannot index.
#include "table/data/internal/catalogue.h"
#include "table/data/table_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/diagnostics_capture.h"
#include "platform/files.h"
#include "script/script.h"
#include "sim/sim.h"
#include "table/data/internal/index_file.h"
#include "table_fixtures.h"
#include "tools/demo_data/table_model.h"

namespace {

// The 22 groups of an index.txt, values only; the labels are added by index_text.
std::vector<std::string> default_groups() {
  // Entry i of this list is group i + 1 of the file, so tests that replace groups[13] change
  // LABEL14, the path flags. Neighbouring values mostly differ, so that a value read into the
  // wrong field shows up.
  return {"\"Test Table\"",
          "1",
          "6",
          "3",
          "7",
          "3.5",
          "1",
          "NON",
          "NON",
          "0.5 0.4 0.3",
          "28 56",
          "29 57",
          "30 58",
          "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
          "1",
          "4",
          "2",
          "3",
          "-1",
          "1 0.5 0.25",
          "1.4",
          "0"};
}

std::string index_text(const std::vector<std::string>& groups) {
  std::string text;
  for (size_t i = 0; i < groups.size(); i++) {
    text += "LABEL" + std::to_string(i + 1) + " " + groups[i] + "\n";
  }
  return text;
}

void write_table(const std::string& folder, std::vector<std::string> groups) {
  write_file("data/tables/" + folder + "/script/index.txt", index_text(groups));
}

// Tables in one catalogue need distinct numbers, so tests with several valid tables set the number
// here along with the title, which must stand in double quotes.
std::vector<std::string> groups_numbered(int number, const std::string& title) {
  std::vector<std::string> groups = default_groups();
  groups[0] = "\"" + title + "\"";
  groups[1] = std::to_string(number);
  return groups;
}

struct CatalogueTest : ::testing::Test {
  TempFolder folder{TempFolder::WORKING};
  // The catalogue lives in globals, so each test has to hand them back empty. The destructor body
  // runs before the folder member is destroyed, so the reset happens while the temporary folder
  // still exists.
  ~CatalogueTest() override { table_data_reset_state(); }
};

TEST_F(CatalogueTest, GeneratedTablesReadInNumberOrderWithTheirModelsValues) {
  // The catalogue looks for data/tables under the working folder, so the test moves to where the
  // demo tables were generated.
  std::filesystem::current_path(demo_build_folder());
  plat_diagnostics_capture_start();
  table_load_catalogue();
  const std::string messages = plat_diagnostics_capture_take();
  EXPECT_EQ(messages.find("index.txt"), std::string::npos) << messages;  // every value converts
  std::vector<TableModel> models = demo_tables();
  ASSERT_EQ(table_count, static_cast<int>(models.size()));
  for (const TableModel& model : models) {
    // A table's row is its number less one, whatever order the model list or the folders come in.
    int row = model.number - 1;
    SCOPED_TRACE(model.folder);
    EXPECT_STREQ(table_names[row], model.folder.c_str());
    EXPECT_EQ(table_numbers[row], model.number);
    const TableRecord& record = table_records[row];
    EXPECT_STREQ(record.title, model.title.c_str());
    EXPECT_EQ(record.number, model.number);
    EXPECT_FLOAT_EQ(record.flipper_length, model.catalogue.flipper_length);
    EXPECT_FLOAT_EQ(record.table_colour[2], model.catalogue.table_colour[2]);
    EXPECT_FLOAT_EQ(record.flipper_b_swing_angle, model.catalogue.flipper_b_angles[1]);
    EXPECT_EQ(record.target_object_count, model.catalogue.target_object_count);
    EXPECT_EQ(record.translucent_ramps, model.catalogue.translucent_ramps);
    EXPECT_FLOAT_EQ(record.ramp_tint[1], model.catalogue.ramp_tint[1]);
    EXPECT_FLOAT_EQ(record.height_scale, model.catalogue.height_scale);
    for (int path = 0; path < TABLE_PATH_COUNT; path++) {
      // A model may define fewer paths than the record has room for; the remaining flags must read
      // as 0.
      int flags = path < static_cast<int>(model.paths.size()) ? model.paths[path].flags : 0;
      EXPECT_EQ(table_path_flags[row][path], flags);
    }
  }
  EXPECT_EQ(table_records[3].flipper3_side, TABLE_SIDE_RIGHT);
  // Programs are indexed by table number and records by row, so scr_programs[4] and
  // table_records[3] belong to the same table.
  EXPECT_TRUE(scr_programs[4].linked);  // the scripted table's rules compiled
}

TEST_F(CatalogueTest, SortMovesNameNumberRecordAndPathFlagsTogether) {
  // Folder a holds table 2 and folder b table 1, so folder order and number order disagree and the
  // rows have to change places. The flags 20 to 35 share no value with the default 1 to 16, which
  // shows a row whose flags were left behind.
  std::vector<std::string> second = groups_numbered(2, "Second");
  second[13] = "20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35";
  write_table("a", second);
  write_table("b", groups_numbered(1, "First"));
  table_load_catalogue();
  ASSERT_EQ(table_count, 2);
  EXPECT_STREQ(table_names[0], "b");
  EXPECT_STREQ(table_names[1], "a");
  EXPECT_EQ(table_numbers[0], 1);
  EXPECT_EQ(table_numbers[1], 2);
  EXPECT_STREQ(table_records[0].title, "First");
  EXPECT_STREQ(table_records[1].title, "Second");
  EXPECT_EQ(table_path_flags[0][15], 16);
  EXPECT_EQ(table_path_flags[1][0], 20);
  EXPECT_EQ(table_path_flags[1][15], 35);
}

TEST_F(CatalogueTest, EveryGroupLandsInItsField) {
  write_file("index.txt", index_text(default_groups()));
  TableRecord record = {};
  int flags[TABLE_PATH_COUNT] = {};
  const char* error = nullptr;
  // The record and the flags start at zero, so a group that was skipped cannot pass by chance
  // where a value other than 0 is expected.
  ASSERT_TRUE(table_read_index("index.txt", &record, flags, &error));
  EXPECT_STREQ(record.title, "Test Table");
  EXPECT_EQ(record.number, 1);
  // The file gives flipper c's length and width first (6 and 3), and only then the common flipper
  // length and width (7 and 3.5).
  EXPECT_FLOAT_EQ(record.flipper_c_length, 6);
  EXPECT_FLOAT_EQ(record.flipper_c_width, 3);
  EXPECT_FLOAT_EQ(record.flipper_length, 7);
  EXPECT_FLOAT_EQ(record.flipper_width, 3.5f);
  EXPECT_FLOAT_EQ(record.flipper_power, 1);
  EXPECT_FLOAT_EQ(record.table_colour[0], 0.5f);
  EXPECT_FLOAT_EQ(record.table_colour[2], 0.3f);
  EXPECT_FLOAT_EQ(record.flipper_c_rest_angle, 28);
  EXPECT_FLOAT_EQ(record.flipper_c_swing_angle, 56);
  EXPECT_FLOAT_EQ(record.flipper_a_rest_angle, 29);
  EXPECT_FLOAT_EQ(record.flipper_b_swing_angle, 58);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[15], 16);
  EXPECT_EQ(record.ramp_layer, 1);
  EXPECT_EQ(record.bumper_mode, 4);
  EXPECT_EQ(record.rubber_wall_count, 2);
  EXPECT_EQ(record.target_object_count, 3);
  // The value -1 is accepted for the pushed-body path, while 16 is refused, as the test of invalid
  // entries shows.
  EXPECT_EQ(record.pushed_body_path, -1);
  EXPECT_FLOAT_EQ(record.light_x, 1);
  EXPECT_FLOAT_EQ(record.light_y, 0.5f);
  EXPECT_FLOAT_EQ(record.flipper_shadow_alpha, 0.25f);
  EXPECT_FLOAT_EQ(record.height_scale, 1.4f);
  EXPECT_EQ(record.translucent_ramps, 0);
  // The title is allocated on the heap and belongs to the caller, who releases it with free.
  std::free(record.title);
}

// Reads default groups with one group replaced, into a record whose sides start as given.
TableRecord read_with_group(int group, const std::string& values, int initial_side = 0) {
  std::vector<std::string> groups = default_groups();
  // The group argument counts from 0, so 7 replaces the eighth group, the first of the side words.
  groups[group] = values;
  write_file("index.txt", index_text(groups));
  TableRecord record = {};
  record.flipper3_side = initial_side;
  int flags[TABLE_PATH_COUNT] = {};
  const char* error = nullptr;
  EXPECT_TRUE(table_read_index("index.txt", &record, flags, &error)) << error;
  std::free(record.title);
  // The record is returned by value after its title is freed, so the pointer is cleared to keep
  // the caller's copy from holding a dead address.
  record.title = nullptr;
  return record;
}

TEST_F(CatalogueTest, SideWordsAreCaseSensitiveAndUnknownWordsKeepTheField) {
  // The known words start from a field with another value, so the reader has to write it: NON
  // turns 2 into 0. The words in the wrong case start from a value they must leave alone, so
  // "gauche" keeps 2 instead of giving 1.
  const struct {
    const char* word;
    int initial;
    int expected;
  } cases[] = {
      {"NON", 2, 0}, {"GAUCHE", 0, 1}, {"DROITE", 0, 2}, {"gauche", 2, 2}, {"Droite", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(read_with_group(7, c.word, c.initial).flipper3_side, c.expected);
  }
}

TEST_F(CatalogueTest, TintIsReadOnlyForTranslucentRamps) {
  // With 0 the tint words are not read, so the three numbers after it are left over.
  TableRecord opaque = read_with_group(21, "0 0.2 0.3 0.4");
  EXPECT_EQ(opaque.translucent_ramps, 0);
  // The tint keeps the zero the record started with, which would be 0.2 had the word been read.
  EXPECT_EQ(opaque.ramp_tint[0], 0.0f);
  TableRecord translucent = read_with_group(21, "1 0.2 0.3 0.4");
  EXPECT_EQ(translucent.translucent_ramps, 1);
  EXPECT_FLOAT_EQ(translucent.ramp_tint[0], 0.2f);
  EXPECT_FLOAT_EQ(translucent.ramp_tint[2], 0.4f);
}

TEST_F(CatalogueTest, ValueThatDoesNotConvertKeepsTheField) {
  EXPECT_EQ(read_with_group(4, "long").flipper_length, 0.0f);
  EXPECT_EQ(read_with_group(14, "x").ramp_layer, 0);
  // The next group still reads: each value is one word.
  EXPECT_EQ(read_with_group(14, "x").bumper_mode, 4);
}

// The line ends an editor may save with.
std::string with_line_ends(std::string text, const std::string& line_end) {
  std::string out;
  // The tests write their text with plain newlines and convert it only here, so one text serves
  // for all three line ends.
  for (char c : text) out += c == '\n' ? line_end : std::string(1, c);
  return out;
}

// Line ends are blanks like any other: whatever the line ends, and however the words are laid
// out over the lines, the entry reads the same.
TEST_F(CatalogueTest, EveryLayoutOfTheWordsReadsTheSameEntry) {
  std::vector<std::string> groups = default_groups();
  // The optional tint words are included, so the last words of the file are checked in every
  // layout too.
  groups[21] = "1 0.2 0.3 0.4";
  const std::string lines = index_text(groups);
  std::string one_line = lines;
  for (char& c : one_line) c = c == '\n' ? ' ' : c;
  std::string wrapped = lines;  // the 16 path flags over two lines
  // The search finds the blank in front of the 9, and that one character becomes a newline and a
  // tab. The ninth flag, flags[8], is then the first one on the new line.
  wrapped.replace(wrapped.find(" 9 10"), 1, "\n\t");
  std::string labels_above = lines;  // every label on a line of its own
  // Only the first blank after each label turns into a newline, so the blanks between the values,
  // and the one inside the quoted title, stay. Searching again from at + 1 moves past the label
  // just handled.
  for (size_t at = labels_above.find("LABEL"); at != std::string::npos;
       at = labels_above.find("LABEL", at + 1))
    labels_above[labels_above.find(' ', at)] = '\n';
  const struct {
    const char* name;
    std::string text;
  } layouts[] = {
      {"LF", lines},
      {"CR LF", with_line_ends(lines, "\r\n")},
      {"CR", with_line_ends(lines, "\r")},
      {"one line", one_line},
      {"wrapped path flags", wrapped},
      {"labels above their values", with_line_ends(labels_above, "\r\n")},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    write_file("index.txt", layout.text);
    TableRecord record = {};
    int flags[TABLE_PATH_COUNT] = {};
    const char* error = nullptr;
    plat_diagnostics_capture_start();
    ASSERT_TRUE(table_read_index("index.txt", &record, flags, &error)) << error;
    // No message at all is expected: an unusual layout must not even draw a warning.
    EXPECT_EQ(plat_diagnostics_capture_take(), "");
    EXPECT_STREQ(record.title, "Test Table");
    EXPECT_EQ(record.number, 1);
    EXPECT_FLOAT_EQ(record.table_colour[2], 0.3f);
    EXPECT_EQ(flags[8], 9);
    EXPECT_EQ(flags[15], 16);
    EXPECT_EQ(record.pushed_body_path, -1);
    EXPECT_FLOAT_EQ(record.height_scale, 1.4f);
    EXPECT_FLOAT_EQ(record.ramp_tint[2], 0.4f);
    std::free(record.title);
  }
}

// Every refusal names the line of the word at fault, counted the same whatever the line ends.
TEST_F(CatalogueTest, RefusalsNameTheLineOfTheWordAtFault) {
  const struct {
    const char* folder;
    std::string text;
    const char* reason;
  } cases[] = {
      {"longword", "LABEL1 \"T\"\n\nLABEL2\n" + std::string(256, '7') + "\n",
       "index.txt line 4: a word is longer than 255 characters"},
      {"unquoted", "\n\nTITLE Untitled\n", "index.txt line 3: the title does not start with"},
      {"open", "TITLE\n\"Never closed\nNUMBER 2\n", "index.txt line 2: the title has no closing"},
      {"labelonly", "\nTITLE\n", "index.txt line 2: the title is missing"},
      {"empty", "", "index.txt: the title is missing"},
      {"number", "TITLE \"T\"\nNUMBER\n\n13\n", "index.txt line 4: table number 13 is outside"},
      {"targets",
       index_text(default_groups())
           .replace(index_text(default_groups()).find("LABEL18 3"), 9, "LABEL18\n65"),
       "index.txt line 19: target object count 65 is above 64"},
  };
  for (const auto& c : cases) {
    // The expected line numbers are the same for all three ends, so a CR LF pair must count as one
    // line end and a lone CR as one too.
    for (const char* line_end : {"\n", "\r\n", "\r"}) {
      SCOPED_TRACE(std::string(c.folder) + (line_end[0] == '\n' ? " LF" : " CR"));
      write_file("data/tables/" + std::string(c.folder) + "/script/index.txt",
                 with_line_ends(c.text, line_end));
      plat_diagnostics_capture_start();
      table_load_catalogue();
      const std::string messages = plat_diagnostics_capture_take();
      EXPECT_EQ(table_count, 0);
      const std::string expected = "table \"" + std::string(c.folder) + "\" refused: " + c.reason;
      EXPECT_NE(messages.find(expected), std::string::npos) << expected << "\n" << messages;
      // The folder is removed after each round, so that the next catalogue holds just the one
      // table under test.
      std::filesystem::remove_all("data/tables/" + std::string(c.folder));
    }
  }
}

// A value word that does not convert keeps its field, as the conversion would leave it, and is
// named by its line: a word too many or too few shifts every later value, and the first word it
// shifts into a number's place says where. An entry that ends early is named too.
TEST_F(CatalogueTest, ValuesThatDoNotConvertAndAnEarlyEndAreNamedByTheirLine) {
  std::vector<std::string> shifted = default_groups();
  // The extra 17 is taken for the label of the next group, whatever it says, and the real label
  // LABEL15 then stands where the ramp layer is expected. That is why the message names 17 as the
  // label and "LABEL15" as the value.
  shifted[13] += " 17";  // a seventeenth path flag: the next label is read as the ramp layer
  std::vector<std::string> lower_side = default_groups();
  lower_side[7] = "gauche";
  std::vector<std::string> short_entry = default_groups();
  short_entry.resize(20);
  short_entry[19] = "1 0.5";  // and the light group lacks its shadow alpha
  const struct {
    const char* name;
    std::string text;
    const char* line;
  } cases[] = {
      {"shifted", index_text(shifted),
       "index.txt line 15: 17 value \"LABEL15\" is not a whole number; the field keeps its "
       "value"},
      {"side", index_text(lower_side),
       "index.txt line 8: LABEL8 value \"gauche\" is not NON, GAUCHE or DROITE; the field keeps "
       "its value"},
      {"short", index_text(short_entry) + "\n\n",
       "index.txt line 20: the file ends before group 20 of 22 is complete; the fields from "
       "there on keep their values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("index.txt", c.text);
    TableRecord record = {};
    // Neither group holds a 7, so a field still at 7 was kept, and a 1 or 0 was read from the
    // file.
    record.ramp_layer = record.flipper3_side = 7;
    record.flipper_shadow_alpha = 0.75f;
    int flags[TABLE_PATH_COUNT] = {};
    const char* error = nullptr;
    plat_diagnostics_capture_start();
    EXPECT_TRUE(table_read_index("index.txt", &record, flags, &error)) << error;
    const std::string messages = plat_diagnostics_capture_take();
    // Equal positions mean that the expected message is the first one about a line; a shifted
    // entry may go on to complain about later words. The two searches would also agree if both
    // found nothing, so the next check rules that out.
    EXPECT_EQ(messages.find(c.line), messages.find("index.txt line")) << messages;
    EXPECT_NE(messages.find(c.line), std::string::npos) << messages;
    // Only the shifted entry keeps its ramp layer. The side words come before the extra flag, so
    // they still read normally there.
    EXPECT_EQ(record.ramp_layer, std::string(c.name) == "shifted" ? 7 : 1);
    EXPECT_EQ(record.flipper3_side, std::string(c.name) == "side" ? 7 : 0);
    if (std::string(c.name) == "short") {
      EXPECT_FLOAT_EQ(record.flipper_shadow_alpha, 0.75f);
    }
    std::free(record.title);
  }
}

// A title read from text, or the refusal message.
std::string read_title(const std::string& text) {
  FILE* file = std::tmpfile();
  std::fputs(text.c_str(), file);
  // The position must return to the start between writing and reading, both to find the text and
  // because the C library requires it when a stream switches from output to input.
  std::rewind(file);
  const char* error = nullptr;
  char* title = table_read_quoted_string(file, &error);
  std::fclose(file);
  // A null pointer marks a refusal, and the error is read only then. An empty title comes back as
  // an empty string, which keeps it distinct from a missing one.
  std::string result = title ? std::string(title) : std::string("refused: ") + error;
  std::free(title);
  return result;
}

TEST_F(CatalogueTest, TitlesJoinTheirWordsWithSingleBlanks) {
  // The title ends at the closing quote, even in the middle of a word: in "Cut"here the rest is
  // dropped. The longest title word accepted has 253 letters, because the two quotes count towards
  // the 255 characters.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"\"Three   word\n\ttitle\" NEXT", "Three word title"},
      {"\"One\" NEXT", "One"},
      {"\"\" NEXT", ""},
      {"\"Cut\"here NEXT", "Cut"},
      {"\"" + std::string(253, 'w') + "\"", std::string(253, 'w')},  // a 255-character word
  };
  for (const auto& c : cases) EXPECT_EQ(read_title(c.text), c.expected);
}

TEST_F(CatalogueTest, MalformedTitlesAreRefused) {
  std::string long_title = "\"";
  // Each word is 9 letters and a blank, well inside the word limit, so this title can fail only on
  // its total length, past 511.
  for (int i = 0; i < 52; i++) long_title += "wordwordw ";  // 520 characters
  long_title += "end\"";
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"Unquoted", "does not start with a double quote"},
      {"\"Never closes at all", "no closing double quote"},
      {"", "missing"},
      {"\"" + std::string(300, 'w') + "\"", "longer than 255"},
      {long_title, "longer than 511"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string result = read_title(c.text);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(result.rfind("refused: ", 0), 0u) << result;
    EXPECT_NE(result.find(c.reason), std::string::npos) << result;
  }
}

TEST_F(CatalogueTest, InvalidEntriesAreRefusedByNameAndTheOthersKept) {
  // The case "twelve" lies within 1 to 12 and fails on another ground, the lack of a rules
  // program. The group column counts from 0, so 17 is the target count and 18 the pushed-body
  // path.
  const struct {
    const char* folder;
    int group;
    std::string values;
    const char* reason;
  } cases[] = {
      {"zero", 1, "0", "outside 1 to 12"},
      {"thirteen", 1, "13", "outside 1 to 12"},
      {"twelve", 1, "12", "no rules program"},
      {"targets", 17, "65", "above 64"},
      {"pushed", 18, "16", "pushed-body path 16"},
      {"longword", 2, std::string(256, '7'), "longer than 255"},
      {"title", 0, "\"Open title", "no closing double quote"},
  };
  write_table("good", groups_numbered(1, "Good"));
  for (const auto& c : cases) {
    std::vector<std::string> groups = default_groups();
    // Every entry is given number 2 before its fault goes in. A refused table must not hold on to
    // that number, or the later cases would be turned away as duplicates instead of for their own
    // fault.
    groups[1] = "2";
    groups[c.group] = c.values;
    write_table(c.folder, groups);
  }
  std::filesystem::create_directories("data/tables/empty");  // no index.txt
  plat_diagnostics_capture_start();
  table_load_catalogue();
  std::string messages = plat_diagnostics_capture_take();
  ASSERT_EQ(table_count, 1);
  EXPECT_STREQ(table_names[0], "good");
  for (const auto& c : cases) {
    std::string expected = std::string("table \"") + c.folder + "\" refused: ";
    size_t at = messages.find(expected);
    ASSERT_NE(at, std::string::npos) << messages;
    // The search starts at the table's own refusal, so a reason printed for an earlier table
    // cannot satisfy it.
    EXPECT_NE(messages.find(c.reason, at), std::string::npos) << c.folder << ": " << messages;
  }
  EXPECT_NE(messages.find("table \"empty\" refused: index.txt cannot be opened"),
            std::string::npos);
}

// A refused table costs only itself: the tables after it keep their numbers, so their rows,
// their high-score slots (the number) and their rules programs, and the menus pass over the
// number no table has.
TEST_F(CatalogueTest, TablesAfterARefusedOrMissingNumberKeepTheirNumbers) {
  const char* rules = "PROG\r\n{\r\nvoid LOOP()\r\n{\r\n}\r\n}\r\n";
  write_table("a", groups_numbered(1, "One"));
  // The title already fails, so no number is ever read from this entry and number 2 stays
  // unclaimed.
  write_file("data/tables/b/script/index.txt", "TITLE Broken\n");  // was table 2
  write_table("c", groups_numbered(3, "Three"));
  write_table("d", groups_numbered(4, "Four"));
  write_file("data/tables/d/script/code.txt", rules);
  // This asks for the number that d already holds. The first table read keeps it and the later one
  // is refused by name, so row 3 must still show "Four".
  write_table("e", groups_numbered(4, "Four again"));
  write_table("f", groups_numbered(6, "Six"));
  plat_diagnostics_capture_start();
  table_load_catalogue();
  std::string messages = plat_diagnostics_capture_take();
  // The count reaches up to the highest number and includes the gaps: only four tables are kept,
  // yet it is 6. Code that walks the rows therefore has to skip the empty ones.
  ASSERT_EQ(table_count, 6) << messages;
  const char* names[] = {"a", nullptr, "c", "d", nullptr, "f"};
  for (int row = 0; row < 6; row++) {
    SCOPED_TRACE(row);
    EXPECT_EQ(table_in_catalogue(row + 1), names[row] != nullptr);
    if (!names[row]) {
      // An empty row has no name, a number of 0 and no record, so a caller must check for null
      // before using the pointer that table_record returns.
      EXPECT_EQ(table_names[row], nullptr);
      EXPECT_EQ(table_numbers[row], 0);
      EXPECT_EQ(table_record(row + 1), nullptr);
      continue;
    }
    EXPECT_STREQ(table_names[row], names[row]);
    EXPECT_EQ(table_numbers[row], row + 1);
    ASSERT_NE(table_record(row + 1), nullptr);
    EXPECT_EQ(table_record(row + 1)->number, row + 1);
  }
  EXPECT_STREQ(table_records[3].title, "Four");
  EXPECT_TRUE(scr_programs[4].linked);
  EXPECT_NE(messages.find("table \"b\" refused: index.txt line 1: the title does not start"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("table \"e\" refused: table number 4 is taken by \"d\""),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("no table is numbered 2; the tables after it keep their numbers"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("no table is numbered 5"), std::string::npos) << messages;
  // The next table either way, passing over the numbers no table has and wrapping around.
  const int steps[][3] = {{1, 1, 3}, {3, -1, 1}, {4, 1, 6}, {6, 1, 1}, {1, -1, 6}, {2, 1, 3}};
  // Each step gives the starting number, the direction and the expected number. From 4 upwards 5
  // is passed over and 6 follows, and from 6 it wraps round to 1. The start may itself be a number
  // no table has, as with 2, which leads to 3.
  for (const auto& step : steps)
    EXPECT_EQ(table_next_in_catalogue(step[0], step[1]), step[2]) << step[0] << " " << step[1];
}

TEST_F(CatalogueTest, ARefusedFirstTableLeavesTheOthersTheirNumbers) {
  write_file("data/tables/a/script/index.txt", "");
  write_table("b", groups_numbered(2, "Two"));
  table_load_catalogue();
  // One table is kept, but its number is 2, so the count is 2 and row 0 stays empty.
  ASSERT_EQ(table_count, 2);
  EXPECT_FALSE(table_in_catalogue(1));
  EXPECT_STREQ(table_names[1], "b");
  // The only table is its own neighbour: the search wraps round and comes back to 2.
  EXPECT_EQ(table_next_in_catalogue(2, 1), 2);
  table_free_catalogue();
  // With no table left the answer is 0, which no table can have as its number, and the search
  // still ends.
  EXPECT_EQ(table_next_in_catalogue(1, 1), 0);
}

TEST_F(CatalogueTest, RulesOfTablesFourAndUpAreCompiledIntoTheirProgramAndClearTheRuleArrays) {
  // Lower case on disk, as the data is shipped; the catalogue asks for DATA/TABLES/.../SCRIPT.
  const char* rules =
      "PROG\r\n{\r\nint HIT;\r\nvoid OPEN()\r\n{\r\nHIT=0;\r\n}\r\n"
      "void LOOP()\r\n{\r\nHIT=1;\r\n}\r\n}\r\n";
  // All four tables get the same rules file, so the difference checked below comes from the number
  // alone: only table 4 has its script compiled.
  for (int number = 1; number <= 4; number++) {
    std::string folder = "table" + std::to_string(number);
    write_table(folder, groups_numbered(number, folder));
    write_file("data/tables/" + folder + "/script/code.txt", rules);
  }
  // The folder part is asked for in upper case and found in lower case, which matters on file
  // systems that tell the two apart.
  EXPECT_EQ(plat_resolve_path("DATA/TABLES/table4/SCRIPT/code.txt"),
            "data/tables/table4/script/code.txt");
  // What an earlier table's rules left lit, standing or locked is cleared once its script links.
  rules_cibles[3] = rules_lights[RULES_LIGHT_COUNT - 1] = rules_lightlocks[0] = 1;
  table_load_catalogue();
  ASSERT_EQ(table_count, 4);
  EXPECT_TRUE(scr_programs[4].linked);
  EXPECT_NE(scr_programs[4].loop_function, nullptr);
  EXPECT_NE(scr_programs[4].open_function, nullptr);
  // Index 0 belongs to no table, and tables 1 to 3 have a code.txt here that must be left
  // uncompiled.
  for (int number = 0; number < 4; number++) {
    EXPECT_FALSE(scr_programs[number].linked) << number;
    EXPECT_EQ(scr_programs[number].loop_function, nullptr) << number;
  }
  for (int i = 0; i < RULES_TARGET_STORAGE; i++) EXPECT_EQ(rules_cibles[i], 0) << i;
  for (int i = 0; i < RULES_LIGHT_COUNT; i++) {
    EXPECT_EQ(rules_lights[i], 0) << i;
    EXPECT_EQ(rules_lightlocks[i], 0) << i;
  }
}

// A table author sees why a rule does nothing: each problem of the parse log is printed once,
// under the name of the table whose rules it is, and a later table does not repeat it.
TEST_F(CatalogueTest, RuleProblemsArePrintedUnderTheTableName) {
  for (int number = 1; number <= 5; number++) {
    std::string folder = "table" + std::to_string(number);
    write_table(folder, groups_numbered(number, folder));
  }
  // The switch is written without brackets, so the parser reports a bad argument and quotes the
  // line with its blank removed, as [switchv].
  write_file("data/tables/table4/script/code.txt",
             "PROG\r\n{\r\nvoid LOOP()\r\n{\r\nswitch v\r\n}\r\n}\r\n");
  // Table 5 comes after the faulty one and has no program block of its own. Any message under its
  // name would have to be left over from table 4's log.
  write_file("data/tables/table5/script/code.txt", "no program block here\r\n");
  plat_diagnostics_capture_start();
  table_load_catalogue();
  std::string messages = plat_diagnostics_capture_take();
  const std::string line =
      "table \"table4\" rules: LOOP::Warning ligne n\u00b0"
      "1 [switchv] bad argument";
  const size_t at = messages.find(line);
  EXPECT_NE(at, std::string::npos) << messages;
  // A second search from just past the first hit finds nothing when the problem was printed once.
  EXPECT_EQ(messages.find(line, at + 1), std::string::npos) << messages;
  EXPECT_EQ(messages.find("table \"table5\" rules:"), std::string::npos) << messages;
}

TEST_F(CatalogueTest, CacheFolderIsMadeForEveryTable) {
  write_table("alpha", groups_numbered(1, "Alpha"));
  std::filesystem::create_directories("cache");
  // The path ends in a slash because the table's folder name is appended to it, giving
  // cache/alpha.
  std::snprintf(table_cache_path, sizeof(table_cache_path), "cache/");
  table_load_catalogue();
  // The path is a global, so it is emptied before the check to keep later tests from making cache
  // folders.
  table_cache_path[0] = '\0';
  EXPECT_TRUE(std::filesystem::is_directory("cache/alpha"));
}

TEST_F(CatalogueTest, ClearSlotsEmptiesLayerSlotsAndLightMaps) {
  // The slots are made to point at a local byte, so clearing them has to drop the pointers without
  // freeing what they point to. It also leaves no slot pointing into this test once it returns.
  uint8_t pixel = 0;
  table_layer_slots[11].ramp_pixels = &pixel;
  table_light_maps[0].glow_map = &pixel;
  table_clear_slots();
  EXPECT_EQ(table_layer_slots[11].ramp_pixels, nullptr);
  EXPECT_EQ(table_light_maps[0].glow_map, nullptr);
}

}  // namespace
