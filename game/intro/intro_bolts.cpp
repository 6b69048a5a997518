// The flash disc, the particle field and the lightning of the logo intro. Every random draw comes
// from the program's one random source in a fixed order, so the intro looks the same on every
// machine and a test that seeds the source sees the same bolts.
#include "game/intro/intro_bolts.h"

#include <cstdlib>
#include <initializer_list>

#include "game/intro/intro_logo.h"
#include "sim/sim.h"

namespace {

// Vertex 0 is the centre, and vertices 1 to DISC_RIM lie on the rim.
constexpr int32_t DISC_RIM = INTRO_DISC_VERTICES - 1;

// Reads the table as a ring. Because the values are fixed once the table is filled, putting the
// cursor back to an earlier position replays the same numbers, which is how a bolt keeps its shape
// between frames.
int32_t next_table_entry() {
  const int32_t value = intro_random_table[intro_random_cursor];
  intro_random_cursor = (intro_random_cursor + 1) % INTRO_RANDOM_TABLE_SIZE;
  return value;
}

void write_disc_indices(RenderBuffer& disc) {
  uint32_t* locked = nullptr;
  void* memory = nullptr;
  // If the lock fails, locked stays null and only the system copy is written.
  if (disc.index_buffer && disc.index_buffer->Lock(0, 0, &memory, 0) == D3D_OK)
    locked = static_cast<uint32_t*>(memory);
  for (int32_t i = 1; i <= DISC_RIM; ++i) {
    // The modulo closes the fan: i = 1 gives vertices 2, 0, 1, and the last triangle gives 1, 0,
    // DISC_RIM.
    const uint32_t triangle[3] = {static_cast<uint32_t>(i % DISC_RIM + 1), 0u,
                                  static_cast<uint32_t>(i)};
    for (int k = 0; k < 3; ++k) {
      const int32_t at = 3 * (i - 1) + k;
      if (locked) locked[at] = triangle[k];
      if (disc.system_indices) disc.system_indices[at] = triangle[k];
    }
  }
  if (locked) disc.index_buffer->Unlock();
}

// Clearing the pointer makes a second call harmless, as Unlock then is not reached again.
void unlock_vertices(RenderBuffer& buffer) {
  if (buffer.locked_vertices && buffer.vertex_buffer) buffer.vertex_buffer->Unlock();
  buffer.locked_vertices = nullptr;
  buffer.write_stream = -1;
}

}  // namespace

// All flashes share this one buffer, so the disc must be drawn before the next call changes its
// colour. The rim stays black, which makes the glow fade outwards.
void intro_set_disc_centre(float r, float g, float b, float a) {
  lib3d_rbuf_lock(intro_flash_disc);
  lib3d_rbuf_set_colour_rgba(intro_flash_disc, 0, r, g, b, a);
  unlock_vertices(intro_flash_disc);
}

// The disc has radius 1, so scale is its radius in the world. Depth and texture stage 0 are left
// off and the world matrix stays changed; callers that need them otherwise must set them again.
void intro_draw_disc(float scale, const Vector3& at) {
  Matrix4x4 sized, world;
  mat_identity(sized);
  mat_scale(sized, scale, scale, scale);
  mat_identity(world);
  mat_translate(world, at.x, at.y, at.z);
  Matrix4x4 placed;
  // Scaling comes first; the other way round, the position would be scaled too.
  mat_multiply(placed, sized, world);
  lib3d_set_world(lib3d_context, placed);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_OFF);
  lib3d_draw_buffer(lib3d_context, intro_flash_disc);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
}

void intro_build_flash_disc() {
  lib3d_init_render_buffer(intro_flash_disc);
  intro_flash_disc.flags = RB_FLAG_BASE | RB_FLAG_COLOURS;
  lib3d_rbuf_create(intro_flash_disc, INTRO_DISC_VERTICES, INTRO_DISC_INDICES);
  lib3d_rbuf_lock(intro_flash_disc);
  lib3d_rbuf_set_position_xyz(intro_flash_disc, 0, 0.0f, 0.0f, 0.0f);
  lib3d_rbuf_set_colour_rgba(intro_flash_disc, 0, 1.0f, 1.0f, 1.0f, 1.0f);
  for (int32_t k = 1; k <= DISC_RIM; ++k) {
    // 32 steps of 11.25 degrees make the full 360, so the angle has to change together with the
    // number of rim vertices.
    const float angle = static_cast<float>(k - 1) * 11.25f;
    lib3d_rbuf_set_position_xyz(intro_flash_disc, k, vec_cos_degrees(angle), vec_sin_degrees(angle),
                                0.0f);
    lib3d_rbuf_set_colour_rgba(intro_flash_disc, k, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  unlock_vertices(intro_flash_disc);
  write_disc_indices(intro_flash_disc);
}

void intro_scatter_particles() {
  for (Vector3& p : intro_particles) {
    // Maps a draw to -3.0 up to 2.994: 750 gives 250 and then 1.5. Separate statements fix the
    // order of the draws.
    p.x = static_cast<float>(rules_random() % 1000 - 500) * 3.0f / 500.0f;
    p.y = static_cast<float>(rules_random() % 1000 - 500) * 3.0f / 500.0f;
    p.z = static_cast<float>(rules_random() % 1000 - 500) * 3.0f / 500.0f;
  }
}

void intro_draw_particles(float dt) {
  for (Vector3& p : intro_particles) {
    p.z -= 0.1f * dt;
    // A particle that wraps reappears near z = 3, where the fade below is almost 0, so the jump is
    // not seen. At z = 1.5 it has half its brightness.
    if (p.z < -3.0f) p.z += 6.0f;
    float a = 1.0f;
    if (p.z >= 0.0f) a = 1.0f - p.z / 3.0f;
    if (a < 0.0f) a = 0.0f;
    intro_set_disc_centre(0.8f * a, 0.9f * a, a, a);
    intro_draw_disc(0.02f, p);
  }
}

void intro_build_bolt_strip() {
  for (int32_t& entry : intro_random_table) entry = rules_random();
  intro_random_cursor = 0;
  mesh_construct(intro_bolt_strip);
  mesh_allocate(intro_bolt_strip, INTRO_BOLT_STRIP_VERTICES, INTRO_BOLT_STRIP_FACES);
  intro_bolt_strip.vertex_count = INTRO_BOLT_STRIP_VERTICES;
  intro_bolt_strip.face_count = INTRO_BOLT_STRIP_FACES;
  for (int32_t v = 0; v < INTRO_BOLT_STRIP_VERTICES; ++v) {
    // Even vertices are the left edge and odd ones the right, as intro_make_bolt places them.
    intro_bolt_strip.vertices[v].uv0[0] = v % 2 == 0 ? 0.0f : 1.0f;
    intro_bolt_strip.vertices[v].uv0[1] = 0.125f;
  }
  // Each segment's quad twice, once per winding, so the strip shows from both sides.
  for (int32_t i = 2; i < INTRO_BOLT_STRIP_VERTICES; i += 2) {
    // Four faces per segment: i = 2 fills faces 0 to 3, i = 4 fills 4 to 7.
    const int32_t face = 2 * (i - 2);
    mesh_set_quad(intro_bolt_strip, face, i + 1, i - 2, i - 1, i);
    mesh_set_quad(intro_bolt_strip, face + 2, i, i - 1, i - 2, i + 1);
  }
  mesh_link_faces(intro_bolt_strip);
}

void intro_free_bolt_strip() {
  mesh_destroy(intro_bolt_strip);
  intro_bolt_count = 0;
}

// Midpoint displacement: the middle is pushed sideways, then both halves are treated alike. Each
// push is at most a ninth of the length along each perpendicular; length 9 and a draw of 75 give
// 0.5. The shorter halves get smaller kinks.
void intro_subdivide_bolt(int32_t lo, int32_t hi, Vector3 a, Vector3 b) {
  if (lo == hi) return;
  Vector3 d = vec_minus(b, a);
  const float length = vec_length(d);
  const int32_t r1 = next_table_entry(), r2 = next_table_entry();
  const float o1 = length * static_cast<float>(r1 % 100 - 50) / 450.0f;
  const float o2 = length * static_cast<float>(r2 % 100 - 50) / 450.0f;
  vec_normalize(d);
  Vector3 p0, p1;
  vec_perpendicular(d.x, d.y, d.z, 0, p0);
  vec_perpendicular(d.x, d.y, d.z, 1, p1);
  const Vector3 q = {(a.x + b.x) * 0.5f + p0.x * o1 + p1.x * o2,
                     (a.y + b.y) * 0.5f + p0.y * o1 + p1.y * o2,
                     (a.z + b.z) * 0.5f + p0.z * o1 + p1.z * o2};
  if (lo >= 0 && lo < INTRO_BOLT_POINTS) intro_bolt_points[lo] = a;
  if (hi >= 0 && hi < INTRO_BOLT_POINTS) intro_bolt_points[hi] = b;
  // Stands after the two table reads, so single segments consume entries as well. Returning
  // earlier would change the shape of every bolt.
  if (hi - lo <= 1) return;
  const int32_t m = (lo + hi) / 2;
  intro_subdivide_bolt(lo, m, a, q);
  intro_subdivide_bolt(m, hi, q, b);
}

void intro_make_bolt(Vector3 start, Vector3 end, float alpha) {
  intro_subdivide_bolt(0, INTRO_BOLT_POINTS - 1, start, end);
  const float w = vec_length(vec_minus(end, start)) / 90.0f;
  const Vector3* p = intro_bolt_points;
  for (int32_t k = 1; k <= INTRO_BOLT_STRIP_VERTICES / 2; ++k) {
    // Reads one point past the next, so INTRO_BOLT_POINTS must be at least half the strip's
    // vertices plus 2.
    Vector3 e0 = vec_minus(p[k], p[k - 1]), e1 = vec_minus(p[k + 1], p[k]);
    vec_normalize(e0);
    vec_normalize(e1);
    Vector3 t = {(e0.x + e1.x) * 0.5f, (e0.y + e1.y) * 0.5f, (e0.z + e1.z) * 0.5f};
    vec_normalize(t);
    const Vector3 o = {t.y * w, -t.x * w, t.z * w};
    Vector3& left = intro_bolt_strip.vertices[2 * (k - 1)].position;
    Vector3& right = intro_bolt_strip.vertices[2 * (k - 1) + 1].position;
    left = vec_minus(p[k - 1], o);
    right = {p[k - 1].x + o.x, p[k - 1].y + o.y, p[k - 1].z + o.z};
    if (left.z < 0.15f) left.z = 0.15f;
    if (right.z < 0.15f) right.z = 0.15f;
  }
  for (int32_t f = 0; f < intro_bolt_strip.face_count; ++f) {
    float* colour = intro_bolt_strip.faces[f].colour;
    colour[0] = colour[1] = colour[2] = 1.0f;
    colour[3] = alpha;
  }
}

void intro_add_bolt(Vector3 start, Vector3 end) {
  if (intro_bolt_count >= INTRO_BOLT_LIMIT) return;
  // The cursor is stored as the seed from which the bolt is redrawn. When the list is full, a new
  // bolt is dropped.
  intro_bolts[intro_bolt_count++] = {start, end, 1.0f, intro_random_cursor, 0.0f};
}

void intro_update_bolts(const Matrix4x4& world, float dt) {
  int32_t i = 0;
  while (i < intro_bolt_count) {
    BoltRecord& bolt = intro_bolts[i];
    bolt.intensity -= dt / 5.0f;
    bolt.age += dt;
    if (bolt.age > 1.0f) {
      bolt.age = 0.0f;
      // A new seed gives the bolt another shape, which makes it flicker.
      bolt.seed = (bolt.seed + 16) % INTRO_RANDOM_TABLE_SIZE;
    }
    if (bolt.intensity < 0.0f) {
      // The last record fills the gap, and i stays put because that record has not been updated
      // yet.
      bolt = intro_bolts[--intro_bolt_count];
    } else {
      ++i;
    }
  }
  const MeshObject* mesh = intro_tube_mesh;
  // Tested before any draw, so a full list takes nothing from the random source.
  if (intro_bolt_count >= INTRO_BOLT_LIMIT || !mesh || mesh->vertex_count <= 0) return;
  Vector3 p, q;
  vec_transform_point(p, mesh->vertices[rules_random() % mesh->vertex_count].position, world);
  if (rules_random() % 100 > 50) {
    // Draws of 51 to 99 start the bolt far outside, at five times the vertex's distance from the
    // origin; the others start it at a tube vertex.
    q = {5.0f * p.x, 5.0f * p.y, 5.0f * p.z};
  } else {
    vec_transform_point(q, mesh->vertices[rules_random() % mesh->vertex_count].position, world);
  }
  intro_add_bolt(q, p);
}

void intro_draw_bolts() {
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
  for (int32_t i = 0; i < intro_bolt_count; ++i) {
    const BoltRecord& bolt = intro_bolts[i];
    // Texture, blending and world matrix are set again for each bolt, because the discs at the
    // previous bolt's ends changed them.
    lib3d_bind_texture(lib3d_context, intro_thunder_texture);
    lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
    Matrix4x4 identity;
    mat_identity(identity);
    lib3d_set_world(lib3d_context, identity);
    // Must precede intro_make_bolt, which reads the table from here. The strip is shared, so it is
    // drawn before the next bolt reshapes it.
    intro_random_cursor = bolt.seed;
    intro_make_bolt(bolt.start, bolt.end, bolt.intensity);
    for (int32_t f = 0; f < intro_bolt_strip.face_count; ++f)
      lib3d_draw_face_world(intro_bolt_strip.faces[f]);
    for (const Vector3* end : {&bolt.start, &bolt.end}) {
      intro_set_disc_centre(1.0f, 1.0f, 1.0f, bolt.intensity);
      intro_draw_disc(0.1f, *end);
    }
  }
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
}
