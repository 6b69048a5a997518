// The play camera: where the eye stands in each of the three views and what it looks at, the
// ball, the mean of the multiball balls weighted toward the player, or a point of the table
// script's on its way back to the ball. It writes the scene's eye, target and view matrix, which
// every scene draw reads, and the engine's focal length.
#pragma once

#include "table/scene/table.h"

// The scene point the camera looks at for the playfield point (x, y): half-way between the
// table's centre line and the point across, half-way between the point and y 400 along.
Vector3 scene_camera_look_point(float x, float y);
