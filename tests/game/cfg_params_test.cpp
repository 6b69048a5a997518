// params.txt and present.txt: values by position into the simulation and the upload, the
// generated files, short files and an over-long slide list.
#include "game/config/cfg_params.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game_fixture.h"
#include "platform/diagnostics_capture.h"
#include "platform/win32.h"
#include "sim/sim.h"

namespace {

// Puts small text files into a test folder, runs the matching reader, then checks the globals it
// filled and the diagnostics printed between the start and the take of the capture. The readers
// store into globals of the simulation, the upload and the slides, so a value set by one test can
// be seen by the next unless it is put back. TearDown therefore restores the six physics numbers
// before the base fixture's own clean-up, and the tests treat those numbers as the built-in ones.
class ParamsTest : public GameFolderTest {
 protected:
  void TearDown() override {
    sim_param_ball_radius = 14.0f, sim_gravity = 9.81f, sim_param_friction = 0.000002f;
    sim_wall_bounce = 0.25f, sim_flipper_bounce = 0.3f, sim_bumper_kick = 5.0f;
    GameFolderTest::TearDown();
  }
};

TEST_F(ParamsTest, ValuesReachTheSimulationAndTheUploadByPosition) {
  // Only the place of a word counts: the title, six pairs of label and number, a label with three
  // words, a label with one, and a last line whose first word is passed over. The six numbers
  // differ from the ones TearDown restores, so a global the reader leaves untouched fails its
  // check.
  write_file("data/txt/params.txt",
             "ANY_TITLE\nr 12.5 g 8.25 f 0.0001 w 0.4 fl 0.35 b 6.5\n"
             "servers score.example.org 10.0.0.7 TAG1\nfonts data/compo\n"
             "unused page closing\n");
  plat_diagnostics_capture_start();
  cfg_read_params();
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  EXPECT_FLOAT_EQ(sim_param_ball_radius, 12.5f);
  EXPECT_FLOAT_EQ(sim_gravity, 8.25f);
  EXPECT_FLOAT_EQ(sim_param_friction, 0.0001f);
  EXPECT_FLOAT_EQ(sim_wall_bounce, 0.4f);
  EXPECT_FLOAT_EQ(sim_flipper_bounce, 0.35f);
  EXPECT_FLOAT_EQ(sim_bumper_kick, 6.5f);
  EXPECT_STREQ(cfg_server_primary, "score.example.org");
  EXPECT_STREQ(cfg_server_secondary, "10.0.0.7");
  EXPECT_STREQ(cfg_upload_tag, "TAG1");
  EXPECT_STREQ(cfg_font_folder, "data/compo");
  EXPECT_STREQ(cfg_picture_slide_name, "page");
  EXPECT_STREQ(cfg_closing_slide_name, "closing");
}

TEST_F(ParamsTest, AShortFileKeepsTheRestAndAMissingOneTheBuiltInValues) {
  // No params.txt has been written at this point, so the reader prints one diagnostic and leaves
  // the numbers as they are.
  plat_diagnostics_capture_start();
  cfg_read_params();
  EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1);
  EXPECT_FLOAT_EQ(sim_param_ball_radius, 14.0f);
  EXPECT_FLOAT_EQ(sim_bumper_kick, 5.0f);

  // Reading ends at the first word that should be a number and is not. 13 and 9 are stored before
  // oops is met; the 0.9 behind it is not, so the wall bounce stays 0.25.
  write_file("data/txt/params.txt", "T r 13 g 9 f oops w 0.9\n");
  plat_diagnostics_capture_start();
  cfg_read_params();
  EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1);
  EXPECT_FLOAT_EQ(sim_param_ball_radius, 13.0f);
  EXPECT_FLOAT_EQ(sim_gravity, 9.0f);
  EXPECT_FLOAT_EQ(sim_param_friction, 0.000002f);
  EXPECT_FLOAT_EQ(sim_wall_bounce, 0.25f);
}

// A word longer than 511 characters is cut there with one diagnostic naming its file and line,
// and every value after it is still read from its own place.
TEST_F(ParamsTest, AnOverLongWordIsCutAndTheValuesAfterItStayInPlace) {
  const std::string long_word(600, 'w');
  // CFG_WORD_SIZE includes the terminating zero, so one less is the longest text that fits.
  const std::string kept(CFG_WORD_SIZE - 1, 'w');
  struct Case {
    std::string path;
    std::string text;
    void (*read)();
    const char* diagnostic;
  };
  // The long word sits where its tail could be taken for a new word. In params.txt the 89
  // characters left over would become the secondary server and push the tag out of place. In
  // settings3d.txt it stands for a key word, so the 2 after it must still reach
  // cfg_autocommit_score.
  const Case cases[] = {
      {"data/txt/params.txt",
       "T\nr 12.5 g 8.25 f 0.0001 w 0.4 fl 0.35 b 6.5\nservers " + long_word +
           " 10.0.0.7 TAG1\nfonts data/compo\nunused page closing\n",
       cfg_read_params, "data/txt/params.txt: line 3: "},
      {"data/txt/present.txt", "3 first\n" + long_word + "\nthird\n", cfg_read_present_list,
       "data/txt/present.txt: line 2: "},
      {folder + "/settings3d.txt",
       "LANGUAGE 3\n" + long_word +
           " 2\nRESOLUTION 0\nSOUNDCARD 1\nDETAILS 1\nTEXTURING 0\nDITHERING 0\nVOLUME 7\n"
           "INCLINAISON 0.5\nGLOW 1\nSHIFT 0\nKEYS 31 38 208 29 157 28\n",
       cfg_read_settings, "settings3d.txt: line 2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    write_file(c.path, c.text);
    plat_diagnostics_capture_start();
    c.read();
    const std::string diagnostics = plat_diagnostics_capture_take();
    EXPECT_EQ(count_lines(diagnostics), 1) << diagnostics;
    // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
    // wording after the line number open.
    EXPECT_EQ(diagnostics.rfind(c.diagnostic, 0), 0u) << diagnostics;
  }
  // The three readers fill different globals, so their results can be checked together after the
  // loop.
  EXPECT_EQ(cfg_server_primary, kept);
  EXPECT_STREQ(cfg_server_secondary, "10.0.0.7");
  EXPECT_STREQ(cfg_upload_tag, "TAG1");
  EXPECT_STREQ(cfg_closing_slide_name, "closing");
  ASSERT_EQ(intro_present_count, 3);
  EXPECT_EQ(cfg_present_names[1], kept);
  EXPECT_STREQ(cfg_present_names[2], "third");
  EXPECT_EQ(cfg_language, 3);
  EXPECT_EQ(cfg_autocommit_score, 2);
  EXPECT_EQ(cfg_volume, 7);
  EXPECT_EQ(cfg_glow, 1);
  EXPECT_EQ(cfg_keys[CFG_KEY_THIRD_NUDGE], 28);
}

TEST_F(ParamsTest, PresentListIsBoundedToSixteenAndToTheNamesItHolds) {
  struct Case {
    std::string text;
    int count;
    int diagnostics;
  };
  std::string twenty = "20";
  for (int i = 0; i < 20; i++) twenty += " slide" + std::to_string(i);
  // The number in the file is an upper limit: 3 with two names gives 2 and no diagnostic, 20 is
  // cut to 16 with one, and -4 gives 0 although names follow.
  const Case cases[] = {{"0\n", 0, 0},
                        {"2 first second\n", 2, 0},
                        {"3 only two\n", 2, 0},
                        {twenty, 16, 1},
                        {"-4 a b\n", 0, 0}};
  for (const Case& c : cases) {
    write_file("data/txt/present.txt", c.text);
    plat_diagnostics_capture_start();
    cfg_read_present_list();
    EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), c.diagnostics) << c.text;
    EXPECT_EQ(intro_present_count, c.count) << c.text;
  }
  // This name comes from the case of twenty, where slide0 to slide15 take the sixteen places; the
  // -4 case after it leaves the last entry as it was.
  EXPECT_STREQ(cfg_present_names[15], "slide15");
}

TEST_F(ParamsTest, TheGeneratedFilesReadWithoutADiagnostic) {
  // The readers open their files by relative path, so the working folder has to be the build
  // folder before the first read.
  std::filesystem::current_path(VELLORAN_BUILD_DIR);
  plat_diagnostics_capture_start();
  cfg_read_params();
  cfg_read_present_list();
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  EXPECT_FLOAT_EQ(sim_param_ball_radius, 14.0f);
  EXPECT_FLOAT_EQ(sim_gravity, 9.81f);
  EXPECT_STREQ(cfg_server_primary, "127.0.0.1");
  EXPECT_EQ(intro_present_count, 1);
  EXPECT_STREQ(cfg_present_names[0], "data/slides/welcome");
  char game_path[64], page[64];
  // The leading dot and backslash matter: by the Win32 rule a bare file name is looked for in the
  // Windows folder, not in the working one.
  GetPrivateProfileStringA("Path", "GamePath", "", game_path, sizeof game_path,
                           ".\\repertoire.ini");
  GetPrivateProfileStringA("Html", "FileName", "", page, sizeof page, ".\\data\\txt\\html.ini");
  EXPECT_STREQ(game_path, ".\\userdata\\");
  EXPECT_STREQ(page, "index.html");
}

}  // namespace
