// The logo of the start-up intro: the mark kept as a table of 3D polyline points, read into a
// list of paths, and swept into one mesh of octagonal tubes with rounded caps on open paths. The
// first closed path becomes face group 1 (a thin frame), the letter strokes and the bar group 0,
// the ring arcs group 2; the intro cuts the mesh by these groups.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

// Triplets of the mark; a z below -0.5 ends a path, and two such in a row end the table.
constexpr int32_t INTRO_LOGO_POINT_COUNT = 188;
extern const float intro_logo_points[INTRO_LOGO_POINT_COUNT][3];

// The tube mesh's arrays are made this large; a table needing more is cut short with a message.
constexpr int32_t INTRO_TUBE_CAPACITY = 10000;
constexpr int32_t INTRO_TUBE_SIDES = 8;

struct LogoPoint {
  float x, y, z;
  LogoPoint* next;
  LogoPoint* prev;
};

struct LogoPath {
  ListHeader<LogoPoint> points;
  uint8_t closed;
  LogoPath* next;
  LogoPath* prev;
};

extern ListHeader<LogoPath> intro_logo_paths;

LogoPath* intro_new_path();
LogoPoint* intro_add_path_point(LogoPath* path, float x, float y, float z);
// Reads intro_logo_points into intro_logo_paths, after dropping what an earlier set-up left there.
void intro_build_logo_paths();
// Frees every path and its points.
void intro_free_logo_paths();
// Frames: row 0 the side axis, row 1 the up axis (0, 0, 1), row 2 the tangent, row 3 the place.
void intro_joint_frame(Matrix4x4& frame, const LogoPoint& prev, const LogoPoint& cur,
                       const LogoPoint& next);
void intro_end_frame(Matrix4x4& frame, const LogoPoint& a, const LogoPoint& b,
                     const Vector3& position);
// Sweeps every path into a new heap mesh of tubes of radius r (the caller owns it: mesh_destroy,
// then delete); the paths are left empty.
MeshObject* intro_build_tube_mesh(float r);
