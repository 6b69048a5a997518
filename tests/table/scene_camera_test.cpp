// The play camera: eye and focal length of each view, the target for one ball, for a camera that
// does not follow, for the multiball mean, and the script's move back to the ball frame by frame.
#include "table/scene/internal/scene_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "sim/sim.h"

namespace {

struct SceneCameraTest : ::testing::Test {
  void SetUp() override {
    lib3d_set_screen_size(1920, 1440);  // 4:3: every width of the view cases is its own
    scene_camera_inputs = {0, 1, 700.0f, 0.7f, 0};
    rules_translation = RULES_TRANSLATION_NONE;
    rules_lancer_multibilles = 0;
    rules_tx = rules_ty = 0.0f;
    sim_speed_factor = 1.0f;
    scene_camera_transition = 0.0f;
    sim_main_ball = BallRecord{};
    for (BallRecord& ball : sim_multiball_balls) ball = BallRecord{};
  }
  void place_ball(float x, float y) {
    sim_main_ball.x = x;
    sim_main_ball.y = y;
  }
};

void expect_vector(const Vector3& actual, float x, float y, float z, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
}

}  // namespace

TEST_F(SceneCameraTest, EachViewPlacesTheEyeAndTheFocalLengthByTheWindowWidth) {
  struct Case {
    int view;
    int width;
    float focal;
    Vector3 eye;
  };
  const Case cases[] = {
      {0, 1024, 480.0f, {0.0f, 1255.0f, -596.923f}},  // 1024 x 900 / 1920 = 480
      {0, 1920, 900.0f, {0.0f, 1255.0f, -596.923f}},
      {0, 1000, 468.0f, {0.0f, 1255.0f, -596.923f}},  // 468.75 truncated
      {1, 1920, 384.0f, {0.0f, 1050.0f, -700.0f}},
      {2, 1920, 384.0f, {0.0f, 950.0f, -500.0f}},
      {3, 1280, 256.0f, {0.0f, 950.0f, -500.0f}},  // any other view is the second overview
  };
  place_ball(288.0f, 600.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " width " << c.width);
    scene_camera_inputs.view = c.view;
    lib3d_set_screen_size(c.width, lib3d_screen_height());
    scene_set_camera();
    EXPECT_EQ(lib3d_camera().focal_length, c.focal);
    expect_vector(scene_camera_eye, c.eye.x, c.eye.y, c.eye.z);
  }
}

// Up to 4:3 the width gives the focal length; a wider screen takes the width a 4:3 screen of its
// height would have, so it shows the table's length as that one does, with more room at the sides.
TEST_F(SceneCameraTest, AScreenWiderThanFourByThreeTakesTheFocalLengthOfFourByThree) {
  struct Case {
    int width, height;
    int focal_width;
    float view0, view1;
  };
  const Case cases[] = {
      {800, 600, 800, 375.0f, 160.0f},     // 4:3
      {1024, 768, 1024, 480.0f, 204.0f},   // 4:3, 204.8 truncated
      {1280, 1024, 1280, 600.0f, 256.0f},  // 5:4
      {1920, 1080, 1440, 675.0f, 288.0f},  // 16:9
      {1920, 1200, 1600, 750.0f, 320.0f},  // 16:10
      {2560, 1080, 1440, 675.0f, 288.0f},  // 21:9
      {1366, 768, 1024, 480.0f, 204.0f},   // 1024 of 768 x 4 / 3
      {600, 1000, 600, 281.0f, 120.0f},    // narrow, taller than wide: its own width
  };
  place_ball(288.0f, 600.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(scene_focal_width(c.width, c.height), c.focal_width);
    lib3d_set_screen_size(c.width, c.height);
    scene_camera_inputs.view = 0;
    scene_set_camera();
    EXPECT_EQ(lib3d_camera().focal_length, c.view0);
    scene_camera_inputs.view = 1;
    scene_set_camera();
    EXPECT_EQ(lib3d_camera().focal_length, c.view1);
  }
  // A back buffer of no height yet keeps its width.
  EXPECT_EQ(scene_focal_width(1920, 0), 1920);
}

TEST_F(SceneCameraTest, TheTargetFollowsTheBallOrStaysOnTheTableCentreWithTheNudgeDip) {
  struct Case {
    int follow;
    int view;
    int nudge_delay;
    Vector3 target;
  };
  const Case cases[] = {
      {1, 0, 0, {0.0f, 500.0f, 0.0f}},  // ball (288, 600): half-way to the centre line and y 400
      {1, 0, 5, {0.0f, 510.0f, 0.0f}},
      {1, 1, 0, {0.0f, 500.0f, 0.0f}},  // following ignores the view
      {0, 0, 0, {0.0f, 625.0f, 0.0f}},
      {0, 1, 0, {0.0f, 575.0f, 0.0f}},
      {0, 1, 3, {0.0f, 581.0f, 0.0f}},
      {0, 2, 3, {0.0f, 631.0f, 0.0f}},
  };
  place_ball(288.0f, 600.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "follow " << c.follow << " view " << c.view);
    scene_camera_inputs.follow = c.follow;
    scene_camera_inputs.view = c.view;
    scene_camera_inputs.nudge_delay = c.nudge_delay;
    scene_set_camera();
    expect_vector(scene_camera_target, c.target.x, c.target.y, c.target.z);
  }
  place_ball(100.0f, 200.0f);
  scene_camera_inputs.follow = 1;
  scene_camera_inputs.nudge_delay = 0;
  scene_set_camera();
  expect_vector(scene_camera_target, -94.0f, 300.0f, 0.0f);
}

TEST_F(SceneCameraTest, ACameraThatDoesNotFollowEndsTheScriptsMove) {
  scene_camera_inputs.follow = 0;
  rules_translation = RULES_TRANSLATION_MOVING;
  scene_set_camera();
  EXPECT_EQ(rules_translation, RULES_TRANSLATION_NONE);
}

TEST_F(SceneCameraTest, TheViewMatrixPutsTheEyeAtTheOriginAndTheTargetAheadOnTheAxis) {
  place_ball(400.0f, 300.0f);
  scene_set_camera();
  Vector3 eye, target;
  vec_transform_point(eye, scene_camera_eye, scene_view_matrix);
  vec_transform_point(target, scene_camera_target, scene_view_matrix);
  expect_vector(eye, 0.0f, 0.0f, 0.0f, 1e-2f);
  const float distance = vec_length(vec_minus(scene_camera_target, scene_camera_eye));
  EXPECT_NEAR(vec_length(target), distance, 1e-1f);
  // Straight ahead: the target keeps its whole distance along the viewing axis.
  EXPECT_NEAR(std::fabs(target.x) + std::fabs(target.y) + std::fabs(target.z), distance, 1e-1f);
}

TEST_F(SceneCameraTest, TheScriptsMoveReachesTheBallIn25FramesAndThenEnds) {
  rules_translation = RULES_TRANSLATION_MOVING;
  rules_tx = 88.0f;  // look point (-100, 200)
  rules_ty = 0.0f;
  place_ball(288.0f, 600.0f);           // look point (0, 500)
  scene_camera_inputs.nudge_delay = 4;  // the move ignores the nudge
  for (int frame = 1; frame <= 24; ++frame) {
    scene_set_camera();
    const float t = frame / 25.0f;
    SCOPED_TRACE(frame);
    expect_vector(scene_camera_target, -100.0f + 100.0f * t, 200.0f + 300.0f * t, 0.0f);
    EXPECT_EQ(rules_translation, RULES_TRANSLATION_MOVING);
  }
  scene_set_camera();
  expect_vector(scene_camera_target, 0.0f, 500.0f, 0.0f);
  // The 25th step lands on 1 within rounding; the move ends on the frame the progress passes 1.
  int frames_to_end = 25;
  while (rules_translation == RULES_TRANSLATION_MOVING && frames_to_end < 27) {
    scene_set_camera();
    ++frames_to_end;
  }
  EXPECT_EQ(rules_translation, RULES_TRANSLATION_NONE);
  EXPECT_LE(frames_to_end, 26);
  EXPECT_EQ(scene_camera_transition, 1.0f);
  scene_set_camera();  // back to following the ball, nudge included
  expect_vector(scene_camera_target, 0.0f, 508.0f, 0.0f);
}

TEST_F(SceneCameraTest, MultiballWeighsTheBallsNearThePlayerMost) {
  rules_lancer_multibilles = 1;
  rules_translation = RULES_TRANSLATION_MOVING;
  sim_multiball_balls[0].x = 0.0f;  // look point x -144, weight 1
  sim_multiball_balls[0].y = 50.0f;
  sim_multiball_balls[1].x = 576.0f;  // look point x 144, weight 400 each
  sim_multiball_balls[1].y = 1000.0f;
  sim_multiball_balls[2].x = 576.0f;
  sim_multiball_balls[2].y = 1000.0f;
  sim_multiball_balls[3].x = 0.0f;  // a fourth ball does not count
  sim_multiball_balls[3].y = 1000.0f;
  scene_camera_inputs.nudge_delay = 1;
  scene_set_camera();
  const float x = (-144.0f + 800.0f * 144.0f) / 801.0f;
  const float y = (225.0f + 800.0f * 700.0f) / 801.0f + 2.0f;
  expect_vector(scene_camera_target, x, y, 0.0f);
  EXPECT_EQ(rules_translation, RULES_TRANSLATION_NONE);
}

TEST_F(SceneCameraTest, MultiballBallsThatAllWeighNothingGiveTheirPlainMean) {
  rules_lancer_multibilles = 1;
  sim_multiball_balls[0].x = 0.0f;
  sim_multiball_balls[1].x = 288.0f;
  sim_multiball_balls[2].x = 576.0f;
  scene_set_camera();
  expect_vector(scene_camera_target, 0.0f, 200.0f, 0.0f);
  for (float value : scene_view_matrix.m) EXPECT_TRUE(std::isfinite(value));
}
