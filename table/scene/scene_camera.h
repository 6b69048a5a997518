// The play camera: where the eye stands in each of the three views and what it looks at, the
// ball, the mean of the multiball balls weighted toward the player, or a point of the table
// script's on its way back to the ball. It writes the scene's eye, target and view matrix, which
// every scene draw reads, and the engine's focal length.
#pragma once

#include <cstdint>

#include "geometry/geometry.h"

// What the game's camera keys and nudges decide, handed in by the frame drivers before each
// scene_set_camera (the game keeps its own values; the table library never links upward).
struct SceneCameraInputs {
  int32_t view;         // 0 normal, 1 and 2 the fixed overviews
  int32_t follow;       // 1 follows the ball
  float distance;       // of the normal view
  float inclination;    // of the normal view
  int32_t nudge_delay;  // dips the target toward the far end right after a nudge
};
extern SceneCameraInputs scene_camera_inputs;

extern Vector3 scene_camera_eye;
extern Vector3 scene_camera_target;
extern Matrix4x4 scene_view_matrix;
// Progress from 0 to 1 of the move from the script's point (TX, TY) back to the ball while
// TRANSLATION is 2; the play frame resets it when it sets TRANSLATION to 2.
extern float scene_camera_transition;

// The scene point the camera looks at for the playfield point (x, y): half-way between the
// table's centre line and the point across, half-way between the point and y 400 along.
Vector3 scene_camera_look_point(float x, float y);

// Places the camera for this frame: eye, target, scene_view_matrix and the engine's focal
// length (from its window width). May end the script's camera move (TRANSLATION to 0).
void scene_set_camera();
