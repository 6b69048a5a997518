// The glass and the backbox panel over the table: two quads built on first use, placed where each
// frame's camera puts them and added over the frame, with the glass's own texture or, for the
// glow source, its glow texture. With texturing off nothing is drawn.
#include "table/scene/internal/scene_glass.h"

#include "table/data/table_data.h"
#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_draw.h"

namespace {

constexpr uint32_t QUAD_FLAGS = 135;
constexpr float GLASS_FAR_Z = -140.0f;
constexpr float GLASS_NEAR_Z = -80.0f;
constexpr float PANEL_LOW_Z = 240.0f;  // the backbox's mirror image, below the playfield
constexpr float QUAD_ALPHA = 0.3f;
// The glass and the panel span the table's width, and the glass its length.
constexpr float GLASS_HALF_WIDTH = static_cast<float>(TABLE_SCENE_X_OFFSET);
constexpr float GLASS_LENGTH = static_cast<float>(TABLE_PLAYFIELD_HEIGHT);

const Vector3 PANEL_CORNERS[4] = {{-GLASS_HALF_WIDTH, 0.0f, GLASS_FAR_Z},
                                  {GLASS_HALF_WIDTH, 0.0f, GLASS_FAR_Z},
                                  {GLASS_HALF_WIDTH, 0.0f, GLASS_FAR_Z},
                                  {-GLASS_HALF_WIDTH, 0.0f, GLASS_FAR_Z}};
const float PANEL_TEXCOORDS[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
const uint32_t PANEL_INDICES[6] = {0, 1, 2, 0, 2, 3};

const Vector3 GLASS_CORNERS[6] = {
    {-GLASS_HALF_WIDTH, 0.0f, GLASS_FAR_Z},         {-GLASS_HALF_WIDTH, GLASS_LENGTH, GLASS_NEAR_Z},
    {GLASS_HALF_WIDTH, GLASS_LENGTH, GLASS_NEAR_Z}, {GLASS_HALF_WIDTH, 0.0f, GLASS_FAR_Z},
    {GLASS_HALF_WIDTH, 0.0f, GLASS_FAR_Z},          {-GLASS_HALF_WIDTH, 0.0f, GLASS_FAR_Z}};
const uint32_t GLASS_INDICES[12] = {0, 5, 1, 1, 5, 2, 2, 5, 4, 2, 4, 3};

const Vector3 PANEL_LOW_LEFT = {-GLASS_HALF_WIDTH, 0.0f, PANEL_LOW_Z};
const Vector3 PANEL_LOW_RIGHT = {GLASS_HALF_WIDTH, 0.0f, PANEL_LOW_Z};

// The glass plane's unit normal: the plane rises from its far edge to its near one over its length.
Vector3 glass_normal() {
  Vector3 d = {0.0f, GLASS_NEAR_Z - GLASS_FAR_Z, -GLASS_LENGTH};
  vec_normalize(d);
  return d;
}

void write_indices(RenderBuffer& buffer, const uint32_t* indices, int count) {
  if (!buffer.index_buffer) return;
  void* locked = nullptr;
  if (buffer.index_buffer->Lock(0, 0, &locked, 0) != D3D_OK || !locked) return;
  buffer.locked_indices = static_cast<uint32_t*>(locked);
  for (int i = 0; i < count; ++i) {
    buffer.locked_indices[i] = indices[i];
    if (buffer.system_indices) buffer.system_indices[i] = indices[i];
  }
  buffer.index_buffer->Unlock();
  buffer.locked_indices = nullptr;
}

void build_quad(RenderBuffer& buffer, const Vector3* corners, int count, const uint32_t* indices,
                int index_count) {
  lib3d_rbuf_destroy(buffer);
  lib3d_init_render_buffer(buffer);
  buffer.flags = QUAD_FLAGS;
  lib3d_rbuf_create(buffer, count, index_count);
  lib3d_rbuf_lock(buffer);
  for (int i = 0; i < count; ++i) {
    lib3d_rbuf_set_position(buffer, i, corners[i]);
    lib3d_rbuf_set_colour_rgba(buffer, i, 1.0f, 1.0f, 1.0f, QUAD_ALPHA);
    lib3d_rbuf_set_uv(buffer, i, 0.0f, 0.0f);
  }
  scene_unlock_vertices(buffer);
  write_indices(buffer, indices, index_count);
}

// The panel hangs from the glass's far edge down to the backbox's mirror image; the glass's
// notch follows the view so that the reflection shows through it.
void place_quads() {
  const Vector3 eye = scene_camera_eye;
  lib3d_rbuf_lock(scene_panel_buffer);
  lib3d_rbuf_set_position(scene_panel_buffer, 3, PANEL_LOW_LEFT);
  lib3d_rbuf_set_position(scene_panel_buffer, 2, PANEL_LOW_RIGHT);
  scene_unlock_vertices(scene_panel_buffer);
  Vector3 corners[6];
  for (int i = 0; i < 6; ++i) corners[i] = GLASS_CORNERS[i];
  corners[5] = scene_glass_point(eye, PANEL_LOW_LEFT);
  corners[4] = scene_glass_point(eye, PANEL_LOW_RIGHT);
  lib3d_rbuf_lock(scene_glass_buffer);
  for (int i = 0; i < 6; ++i) {
    float uv[2];
    scene_glass_texcoords(eye, corners[i], uv);
    if (i >= 4) lib3d_rbuf_set_position(scene_glass_buffer, i, corners[i]);
    lib3d_rbuf_set_uv(scene_glass_buffer, i, uv[0], uv[1]);
  }
  scene_unlock_vertices(scene_glass_buffer);
}

// Steps shared by both glass draws: the quads exist and sit where this frame's camera puts them.
void prepare_glass() {
  lib3d_set_projection(lib3d_context);
  lib3d_set_view_transient(scene_view_matrix);
  place_quads();
}

void draw_glass_with(int32_t slot) {
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
  lib3d_bind_texture(lib3d_context, slot);
  scene_draw_buffer(scene_glass_buffer);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
}

void build_quads_once() {
  if (scene_quads_built) return;
  scene_build_playfield_quads();
}

}  // namespace

void scene_build_playfield_quads() {
  build_quad(scene_panel_buffer, PANEL_CORNERS, 4, PANEL_INDICES, 6);
  build_quad(scene_glass_buffer, GLASS_CORNERS, 6, GLASS_INDICES, 12);
  for (int i = 0; i < 4; ++i) {
    lib3d_rbuf_lock(scene_panel_buffer);
    lib3d_rbuf_set_uv(scene_panel_buffer, i, PANEL_TEXCOORDS[i][0], PANEL_TEXCOORDS[i][1]);
    scene_unlock_vertices(scene_panel_buffer);
  }
  scene_quads_built = 1;
}

void scene_free_playfield_quads() {
  lib3d_rbuf_destroy(scene_panel_buffer);
  lib3d_init_render_buffer(scene_panel_buffer);
  lib3d_rbuf_destroy(scene_glass_buffer);
  lib3d_init_render_buffer(scene_glass_buffer);
  scene_quads_built = 0;
}

Vector3 scene_glass_point(const Vector3& eye, const Vector3& corner) {
  const Vector3 d = glass_normal();
  const float s = vec_dot3(d, eye) - GLASS_FAR_Z * d.z;
  const float u = vec_dot3(d, corner) - GLASS_FAR_Z * d.z;
  // The eye never lies on the glass plane in any camera view; were it there, the corner stays.
  if (s == u) return corner;
  const float k = s / (s - u);
  return {eye.x + k * (corner.x - eye.x), eye.y + k * (corner.y - eye.y),
          eye.z + k * (corner.z - eye.z)};
}

void scene_glass_texcoords(const Vector3& eye, const Vector3& corner, float* uv) {
  Vector3 n = vec_minus(corner, eye);
  vec_normalize(n);
  uv[0] = 0.5f + 0.5f * n.x;
  uv[1] = 0.5f + 0.5f * n.y;
}

void scene_draw_playfield(int t) {
  build_quads_once();
  if (table_texturing_setting() != 1) return;
  prepare_glass();
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
  lib3d_bind_texture(lib3d_context, 87 + t);
  scene_draw_buffer(scene_panel_buffer);
  draw_glass_with(LIB3D_SLOT_GLASS);
}

void scene_draw_glow_source_glass() {
  build_quads_once();
  if (table_texturing_setting() != 1) return;
  prepare_glass();
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
  draw_glass_with(LIB3D_SLOT_GLASS_GLOW);
}
