// The effects around the intro's logo: a soft round flash disc (a white centre fading to a
// transparent rim) used as every glow spot, a field of particles drifting towards the viewer, and
// lightning bolts between points of the tubes or shooting out of them. A bolt's shape comes from
// recursive midpoint displacement driven by a fixed table of random numbers, read from the bolt's
// seed, so it keeps its shape from frame to frame and changes only when it ages.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

constexpr int32_t INTRO_PARTICLE_COUNT = 1500;
constexpr int32_t INTRO_RANDOM_TABLE_SIZE = 1024;
constexpr int32_t INTRO_BOLT_LIMIT = 15;
constexpr int32_t INTRO_BOLT_POINTS = 34;
constexpr int32_t INTRO_BOLT_STRIP_VERTICES = 64;
constexpr int32_t INTRO_BOLT_STRIP_FACES = 124;
constexpr int32_t INTRO_DISC_VERTICES = 33;
constexpr int32_t INTRO_DISC_INDICES = 96;

struct BoltRecord {
  Vector3 start;
  Vector3 end;
  float intensity;  // 1 at birth, falling by dt / 5; removed once below 0
  int32_t seed;     // where the bolt's shape starts reading the random table
  float age;        // a new shape once above 1
};

extern RenderBuffer intro_flash_disc;
extern Vector3 intro_particles[INTRO_PARTICLE_COUNT];
extern int32_t intro_random_table[INTRO_RANDOM_TABLE_SIZE];
extern int32_t intro_random_cursor;
extern Vector3 intro_bolt_points[INTRO_BOLT_POINTS];
extern MeshObject intro_bolt_strip;
extern BoltRecord intro_bolts[INTRO_BOLT_LIMIT];
extern int32_t intro_bolt_count;

void intro_build_flash_disc();
// The flash disc's centre colour, and the disc drawn additively at a scale and a place, without
// texture or depth test: every glow spot of the intro.
void intro_set_disc_centre(float r, float g, float b, float a);
void intro_draw_disc(float scale, const Vector3& at);
void intro_scatter_particles();
void intro_draw_particles(float dt);
// Fills the random table from the program's random source and builds the two-sided strip.
void intro_build_bolt_strip();
void intro_free_bolt_strip();
void intro_subdivide_bolt(int32_t lo, int32_t hi, Vector3 a, Vector3 b);
// Shapes the strip along a bolt from start to end, its faces at the given alpha.
void intro_make_bolt(Vector3 start, Vector3 end, float alpha);
// A new bolt from start to end, shaped from the random cursor; refused when the table is full.
void intro_add_bolt(Vector3 start, Vector3 end);
// Ages and retires the bolts, then lets one be born on the tubes when fewer than the limit live.
void intro_update_bolts(const Matrix4x4& world, float dt);
void intro_draw_bolts();
