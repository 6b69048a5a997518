// params.txt and present.txt: values by position into the simulation and the upload, the
// generated files, short files and an over-long slide list.
#include "game_fixture.h"
#include "platform/win32.h"
#include "sim/sim.h"

namespace {

class ParamsTest : public GameFolderTest {
 protected:
  void TearDown() override {
    sim_param_ball_radius = 14.0f, sim_gravity = 9.81f, sim_param_friction = 0.000002f;
    sim_wall_bounce = 0.25f, sim_flipper_bounce = 0.3f, sim_bumper_kick = 5.0f;
    GameFolderTest::TearDown();
  }
};

TEST_F(ParamsTest, ValuesReachTheSimulationAndTheUploadByPosition) {
  write_file("data/txt/params.txt",
             "ANY_TITLE\nr 12.5 g 8.25 f 0.0001 w 0.4 fl 0.35 b 6.5\n"
             "servers score.example.org 10.0.0.7 TAG1\nfonts data/compo\n"
             "unused page closing\n");
  testing::internal::CaptureStderr();
  cfg_read_params();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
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
  testing::internal::CaptureStderr();
  cfg_read_params();
  EXPECT_EQ(count_lines(testing::internal::GetCapturedStderr()), 1);
  EXPECT_FLOAT_EQ(sim_param_ball_radius, 14.0f);
  EXPECT_FLOAT_EQ(sim_bumper_kick, 5.0f);

  write_file("data/txt/params.txt", "T r 13 g 9 f oops w 0.9\n");
  testing::internal::CaptureStderr();
  cfg_read_params();
  EXPECT_EQ(count_lines(testing::internal::GetCapturedStderr()), 1);
  EXPECT_FLOAT_EQ(sim_param_ball_radius, 13.0f);
  EXPECT_FLOAT_EQ(sim_gravity, 9.0f);
  EXPECT_FLOAT_EQ(sim_param_friction, 0.000002f);
  EXPECT_FLOAT_EQ(sim_wall_bounce, 0.25f);
}

TEST_F(ParamsTest, WordsLongerThanTheirBuffersAreCut) {
  std::string long_name(2000, 's');
  write_file("data/txt/params.txt",
             "T a 1 b 2 c 3 d 4 e 5 f 6 s " + long_name + " x y\nF f\nu p c\n");
  cfg_read_params();
  EXPECT_EQ(std::strlen(cfg_server_primary), size_t(CFG_WORD_SIZE - 1));
  EXPECT_FLOAT_EQ(sim_bumper_kick, 6.0f);
}

TEST_F(ParamsTest, PresentListIsBoundedToSixteenAndToTheNamesItHolds) {
  struct Case {
    std::string text;
    int count;
    int diagnostics;
  };
  std::string twenty = "20";
  for (int i = 0; i < 20; i++) twenty += " slide" + std::to_string(i);
  const Case cases[] = {{"0\n", 0, 0},
                        {"2 first second\n", 2, 0},
                        {"3 only two\n", 2, 0},
                        {twenty, 16, 1},
                        {"-4 a b\n", 0, 0}};
  for (const Case& c : cases) {
    write_file("data/txt/present.txt", c.text);
    testing::internal::CaptureStderr();
    cfg_read_present_list();
    EXPECT_EQ(count_lines(testing::internal::GetCapturedStderr()), c.diagnostics) << c.text;
    EXPECT_EQ(intro_present_count, c.count) << c.text;
  }
  EXPECT_STREQ(cfg_present_names[15], "slide15");
}

TEST_F(ParamsTest, TheGeneratedFilesReadWithoutADiagnostic) {
  std::filesystem::current_path(VELLORAN_BUILD_DIR);
  testing::internal::CaptureStderr();
  cfg_read_params();
  cfg_read_present_list();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FLOAT_EQ(sim_param_ball_radius, 14.0f);
  EXPECT_FLOAT_EQ(sim_gravity, 9.81f);
  EXPECT_STREQ(cfg_server_primary, "127.0.0.1");
  EXPECT_EQ(intro_present_count, 1);
  EXPECT_STREQ(cfg_present_names[0], "data/slides/welcome");
  char game_path[64], page[64];
  GetPrivateProfileStringA("Path", "GamePath", "", game_path, sizeof game_path,
                           ".\\repertoire.ini");
  GetPrivateProfileStringA("Html", "FileName", "", page, sizeof page, ".\\data\\txt\\html.ini");
  EXPECT_STREQ(game_path, ".\\userdata\\");
  EXPECT_STREQ(page, "index.html");
}

}  // namespace
