// settings3d.txt: first-run text, a round trip of every line, values out of range, reading by
// position, and a write stopped before its rename.
#include "game/config/cfg_settings.h"
#include "game/config/game_files.h"
#include "game/game.h"
#include "game_fixture.h"
#include "platform/diagnostics_capture.h"

namespace {

// Checks the settings file in both directions, from the globals to twelve lines of text and from
// such lines back to the globals. The reading tests put a file in place, call cfg_read_settings
// and compare the globals, mostly with the captured diagnostics as well. Two outcomes must be kept
// apart: a number out of range takes its built-in value and reading goes on, while a word that is
// no number ends the reading and leaves the later settings alone. Writing goes through a temporary
// file and a rename that a test can replace. The text here is the exact file of a first run.
const char* const first_run_text =
    "LANGUAGE 0\nAUTOCOMMITSCORE 0\nRESOLUTION 0\nSOUNDCARD 1\nDETAILS 0\nTEXTURING 0\n"
    "DITHERING 0\nVOLUME 10\nINCLINAISON 0.200000\nGLOW 0\nSHIFT 0\nKEYS 31 38 208 29 157 57\n";

using SettingsTest = GameFolderTest;

TEST_F(SettingsTest, BuiltInValuesAndTheFirstRunFileAreAsSpecified) {
  EXPECT_EQ(cfg_sound_card, 1);
  EXPECT_EQ(cfg_volume, 10);
  // Built-in and first-run values are two different sets: the inclination is 0 here, but 0.2 after
  // cfg_set_first_run_settings.
  EXPECT_EQ(cfg_inclinaison, 0.0f);
  const int32_t keys[CFG_KEY_COUNT] = {31, 38, 208, 29, 157, 57};
  for (int i = 0; i < CFG_KEY_COUNT; i++) EXPECT_EQ(cfg_keys[i], keys[i]);
  cfg_set_first_run_settings();
  ASSERT_TRUE(cfg_write_settings());
  // The comparison is byte for byte, so the order of the lines, the key words and the six decimals
  // of the inclination are all fixed by it.
  EXPECT_EQ(read_file(folder + "/settings3d.txt"), first_run_text);
}

TEST_F(SettingsTest, EveryLineSurvivesAWriteAndARead) {
  // The values lie within their ranges but away from the built-in ones, such as volume 7 against
  // 10 and sound card 0 against 1, so a setting lost on the way shows up.
  cfg_language = 4, cfg_autocommit_score = 2, cfg_resolution = 5, cfg_sound_card = 0;
  cfg_details = 1, cfg_texturing = 1, cfg_dithering = 1, cfg_volume = 7;
  cfg_inclinaison = 0.75f, cfg_glow = 2, cfg_shift = 1;
  const int32_t keys[CFG_KEY_COUNT] = {44, 52, 57, 42, 54, 28};
  for (int i = 0; i < CFG_KEY_COUNT; i++) cfg_keys[i] = keys[i];
  ASSERT_TRUE(cfg_write_settings());
  // Wipes the globals between the write and the read; without this the values set above would
  // still be there and the checks would pass even if nothing were read.
  cfg_set_builtin_settings();
  plat_diagnostics_capture_start();
  cfg_read_settings();
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  EXPECT_EQ(cfg_language, 4);  // the last language
  EXPECT_EQ(cfg_autocommit_score, 2);
  EXPECT_EQ(cfg_resolution, 5);
  EXPECT_EQ(cfg_sound_card, 0);
  EXPECT_EQ(cfg_details, 1);
  EXPECT_EQ(cfg_texturing, 1);
  EXPECT_EQ(cfg_dithering, 1);  // kept although the options screen has no item for it
  EXPECT_EQ(cfg_volume, 7);
  EXPECT_FLOAT_EQ(cfg_inclinaison, 0.75f);
  EXPECT_EQ(cfg_glow, 2);
  EXPECT_EQ(cfg_shift, 1);
  for (int i = 0; i < CFG_KEY_COUNT; i++) EXPECT_EQ(cfg_keys[i], keys[i]);
}

TEST_F(SettingsTest, AValueOutOfItsRangeTakesItsBuiltInValueWithOneDiagnostic) {
  struct Case {
    int line;  // 0-based line of the file
    const char* text;
    // Points at the global the line fills, so one loop can check different settings. For KEYS it
    // is the single slot that gets the bad number.
    int32_t* setting;
    int32_t expected;
  };
  // Values just past a limit, such as volume 11 where 10 is allowed, stand beside values far out.
  // 99999999999 does not fit in 32 bits and must not wrap round to an accepted number.
  const Case cases[] = {
      {1, "AUTOCOMMITSCORE 3", &cfg_autocommit_score, 0},
      {3, "SOUNDCARD 2", &cfg_sound_card, 1},
      {3, "SOUNDCARD -1", &cfg_sound_card, 1},
      {4, "DETAILS 9", &cfg_details, 0},
      {7, "VOLUME 11", &cfg_volume, 10},
      {7, "VOLUME -3", &cfg_volume, 10},
      {9, "GLOW 3", &cfg_glow, 0},
      {9, "GLOW 99999999999", &cfg_glow, 0},
      {10, "SHIFT 4", &cfg_shift, 0},
      {11, "KEYS 31 38 0 29 157 57", &cfg_keys[CFG_KEY_LAUNCH], 208},
      {11, "KEYS 31 38 208 29 157 256", &cfg_keys[CFG_KEY_THIRD_NUDGE], 57},
      {0, "LANGUAGE 7", &cfg_language, 0},  // no language file: the menus would show no word
      {0, "LANGUAGE -5", &cfg_language, 0},
      {0, "LANGUAGE 5", &cfg_language, 0},
  };
  for (const Case& c : cases) {
    // Starts from a valid file and replaces one line, so the single diagnostic expected below
    // belongs to that line.
    std::string lines[12] = {"LANGUAGE 0",  "AUTOCOMMITSCORE 1", "RESOLUTION 0",
                             "SOUNDCARD 0", "DETAILS 1",         "TEXTURING 0",
                             "DITHERING 0", "VOLUME 4",          "INCLINAISON 0.5",
                             "GLOW 1",      "SHIFT 1",           "KEYS 1 2 3 4 5 6"};
    lines[c.line] = c.text;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_file(folder + "/settings3d.txt", text);
    // The globals outlive a case, so each one starts again from the built-in values.
    cfg_set_builtin_settings();
    plat_diagnostics_capture_start();
    cfg_read_settings();
    std::string diagnostics = plat_diagnostics_capture_take();
    EXPECT_EQ(*c.setting, c.expected) << c.text;
    EXPECT_EQ(count_lines(diagnostics), 1) << c.text << ": " << diagnostics;
    if (c.setting == &cfg_language) {
      // A refused language must not go back to disk: writing after the read puts 0 on the first
      // line.
      ASSERT_TRUE(cfg_write_settings());
      EXPECT_EQ(read_file(folder + "/settings3d.txt").rfind("LANGUAGE 0\n", 0), 0u) << c.text;
    }
    // The file says SHIFT 1 and the built-in value is 0, so for a refused line above it a 1 proves
    // that reading went on.
    EXPECT_EQ(cfg_shift, c.setting == &cfg_shift ? 0 : 1) << "later lines are still read";
  }
}

TEST_F(SettingsTest, InclinationThatIsNotANumberInRangeTakesItsBuiltInValue) {
  // nan compares false with both limits, so a plain test for below or above would let it through;
  // it needs a case of its own.
  for (const char* value : {"nan", "inf", "7.5", "-0.1"}) {
    write_file(folder + "/settings3d.txt",
               std::string("LANGUAGE 0\nAUTOCOMMITSCORE 0\nRESOLUTION 0\nSOUNDCARD 1\nDETAILS 0\n"
                           "TEXTURING 0\nDITHERING 0\nVOLUME 10\nINCLINAISON ") +
                   value + "\nGLOW 2\nSHIFT 0\nKEYS 31 38 208 29 157 57\n");
    // With 0.5 set first, a result of 0 can only be the built-in value, not an old value left in
    // place.
    cfg_inclinaison = 0.5f;
    plat_diagnostics_capture_start();
    cfg_read_settings();
    EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1) << value;
    EXPECT_EQ(cfg_inclinaison, 0.0f) << value;
    EXPECT_EQ(cfg_glow, 2) << value;
  }
}

TEST_F(SettingsTest, LinesAreReadByPositionAndMissingValuesLeaveTheRest) {
  // The key words are never compared: the first number goes to LANGUAGE whatever its word.
  write_file(folder + "/settings3d.txt", "VOLUME 2\nGLOW 1\nRESOLUTION 4\nSOUNDCARD 0\n");
  // By position the 2 after VOLUME becomes the language and the 1 after GLOW the autocommit score.
  // The file ends after four lines, so these two settings must keep 6 and 2.
  cfg_volume = 6;
  cfg_glow = 2;
  cfg_read_settings();
  EXPECT_EQ(cfg_language, 2);
  EXPECT_EQ(cfg_autocommit_score, 1);
  EXPECT_EQ(cfg_resolution, 4);
  EXPECT_EQ(cfg_sound_card, 0);
  EXPECT_EQ(cfg_volume, 6);
  EXPECT_EQ(cfg_glow, 2);
  // A value that is not a number ends the reading there, and the diagnostic names its line.
  write_file(folder + "/settings3d.txt", "LANGUAGE 1\nAUTOCOMMITSCORE two\nRESOLUTION 3\n");
  plat_diagnostics_capture_start();
  cfg_read_settings();
  const std::string diagnostics = plat_diagnostics_capture_take();
  EXPECT_EQ(count_lines(diagnostics), 1);
  EXPECT_NE(diagnostics.find("settings3d.txt: line 2: the AUTOCOMMITSCORE value two"),
            std::string::npos)
      << diagnostics;
  EXPECT_EQ(cfg_language, 1);
  // This 1 and the resolution 4 are left from the first file: the word two stops the reading
  // before the 3 on the next line is reached.
  EXPECT_EQ(cfg_autocommit_score, 1);
  EXPECT_EQ(cfg_resolution, 4);
}

TEST_F(SettingsTest, AWriteStoppedBeforeItsRenameLeavesTheOldFileWhole) {
  cfg_set_first_run_settings();
  ASSERT_TRUE(cfg_write_settings());
  std::string before = read_file(folder + "/settings3d.txt");
  // Static because a lambda that becomes a plain function pointer cannot capture a local variable.
  static std::string seen_temporary;
  // cfg_write_settings renames through this pointer, so the hook sees the temporary file at the
  // last moment before it would replace the old one.
  game_file_rename = [](const char* from, const char*) {
    seen_temporary = GameFolderTest::read_file(from);  // the new text was complete here
    return -1;                                         // and the program stops before renaming
  };
  // Makes the new text differ from the old, so the checks can tell which of the two a file holds.
  cfg_volume = 3;
  plat_diagnostics_capture_start();
  EXPECT_FALSE(cfg_write_settings());
  EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1);
  EXPECT_EQ(read_file(folder + "/settings3d.txt"), before);
  EXPECT_NE(seen_temporary.find("VOLUME 3\n"), std::string::npos);
  // A failed rename must also clear away the temporary file.
  EXPECT_FALSE(exists(folder + "/settings3d.txt.tmp"));
  // The pointer is global, so the real rename has to be back before the next write. The checks
  // since the hook was set are EXPECT ones, because a failing ASSERT would return early and skip
  // this line.
  game_file_rename = std::rename;
  ASSERT_TRUE(cfg_write_settings());
  EXPECT_NE(read_file(folder + "/settings3d.txt").find("VOLUME 3\n"), std::string::npos);
}

}  // namespace
