// The play camera of each frame: the eye of the current view, the target (the ball, the
// multiball balls weighted toward the player, or the script's point on its way back) dipped by a
// nudge, and the focal length from the screen's shape. Writes the scene's eye, target and view.
#include "table/scene/internal/scene_camera.h"

#include "engine/lib3d.h"
#include "sim/sim.h"
#include "table/data/table_data.h"

namespace {

constexpr int MULTIBALL_CAMERA_BALLS = 3;

void place_eye() {
  const SceneCameraInputs& in = scene_camera_inputs;
  if (in.view == 0) {
    lib3d_set_focal_length(scene_focal_length(900));
    const float d = in.distance;
    scene_camera_eye = {0.0f, 0.9f * d + 625.0f, -220.0f - d * in.inclination / 1.3f};
    return;
  }
  lib3d_set_focal_length(scene_focal_length(384));
  scene_camera_eye =
      in.view == 1 ? Vector3{0.0f, 1050.0f, -700.0f} : Vector3{0.0f, 950.0f, -500.0f};
}

// Balls near the player weigh most: the weight grows with the square of y.
Vector3 multiball_target(float nudge) {
  Vector3 sum = {0.0f, 0.0f, 0.0f};
  Vector3 plain = {0.0f, 0.0f, 0.0f};
  float total = 0.0f;
  for (int i = 0; i < MULTIBALL_CAMERA_BALLS; ++i) {
    const BallRecord& ball = sim_multiball_balls[i];
    Vector3 point = scene_camera_look_point(ball.x, ball.y);
    point.y += nudge;
    const float weight = (ball.y / 50.0f) * (ball.y / 50.0f);
    sum = {sum.x + weight * point.x, sum.y + weight * point.y, 0.0f};
    plain = {plain.x + point.x, plain.y + point.y, 0.0f};
    total += weight;
  }
  // Three balls all on the far edge weigh nothing: their plain mean keeps the target finite.
  if (total <= 0.0f)
    return {plain.x / MULTIBALL_CAMERA_BALLS, plain.y / MULTIBALL_CAMERA_BALLS, 0.0f};
  return {sum.x / total, sum.y / total, 0.0f};
}

Vector3 transition_target() {
  scene_camera_transition += sim_speed_factor / 25.0f;
  if (scene_camera_transition > 1.0f) {
    scene_camera_transition = 1.0f;
    rules_translation = RULES_TRANSLATION_NONE;
  }
  const Vector3 from = scene_camera_look_point(rules_tx, rules_ty);
  const Vector3 to = scene_camera_look_point(sim_main_ball.x, sim_main_ball.y);
  const float t = scene_camera_transition;
  return {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), 0.0f};
}

Vector3 place_target() {
  const SceneCameraInputs& in = scene_camera_inputs;
  const float nudge = 2.0f * static_cast<float>(in.nudge_delay);
  if (in.follow != 1) {
    rules_translation = RULES_TRANSLATION_NONE;
    return {0.0f, (in.view == 1 ? 575.0f : 625.0f) + nudge, 0.0f};
  }
  if (rules_lancer_multibilles != 0) {
    rules_translation = RULES_TRANSLATION_NONE;
    return multiball_target(nudge);
  }
  if (rules_translation == RULES_TRANSLATION_MOVING) return transition_target();
  Vector3 target = scene_camera_look_point(sim_main_ball.x, sim_main_ball.y);
  target.y += nudge;
  return target;
}

}  // namespace

int32_t scene_focal_width(int32_t width, int32_t height) {
  const int64_t four_by_three = static_cast<int64_t>(height) * 4 / 3;
  return height > 0 && four_by_three < width ? static_cast<int32_t>(four_by_three) : width;
}

float scene_focal_length(int32_t numerator) {
  return lib3d_focal_length(scene_focal_width(lib3d_screen_width(), lib3d_screen_height()),
                            numerator, 1920);
}

Vector3 scene_camera_look_point(float x, float y) {
  return {(x - TABLE_SCENE_X_OFFSET) * 0.5f, y * 0.5f + 200.0f, 0.0f};
}

void scene_set_camera() {
  place_eye();
  scene_camera_target = place_target();
  const Vector3 direction = vec_minus(scene_camera_target, scene_camera_eye);
  mat_identity(scene_view_matrix);
  mat_look_at(scene_view_matrix, scene_camera_eye.x, scene_camera_eye.y, scene_camera_eye.z,
              direction.x, direction.y, direction.z, 0.0f);
}
