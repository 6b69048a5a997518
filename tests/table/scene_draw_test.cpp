// The scene's object draws on the null device: the render preset, the CPU shading of turned,
// oriented and hinged meshes as it reaches the one-triangle face buffer, the flipper shadow
// stretched away from the light, the ball's texture coordinates and the states each draw leaves.
#include "table/scene/internal/scene_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/lib3d_hooks.h"
#include "null_device.h"
#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_flippers.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_shading.h"
#include "table/scene/internal/scene_spheres.h"
#include "table/scene/internal/scene_textures.h"

namespace {

// Each test draws one object on the null device and then reads back what the draw left: corners
// copied out of the coloured face buffer, the render states recorded by the device, or the mesh's
// own vertices. The fixture's mesh is the usual subject and make_triangle fills it. SetUp puts
// identity in the view and flipper matrices, so expected positions follow from the mesh's position
// and angle alone. The flipper shadow and the ball are scene globals instead, so the tests that
// build them also release them.
struct FaceCorner {
  float x, y, z;
  uint32_t colour;
};

// One triangle in the plane z = 0 with every normal along n and the face colour (r, g, b).
void make_triangle(MeshObject& mesh, Vector3 n, float r, float g, float b) {
  mesh_construct(mesh);
  mesh_allocate(mesh, 3, 1);
  const Vector3 corners[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  for (int i = 0; i < 3; ++i) {
    mesh.vertices[i].position = corners[i];
    mesh.vertices[i].normal = n;
  }
  MeshFace& face = mesh.faces[0];
  face.indices[0] = 0, face.indices[1] = 1, face.indices[2] = 2;
  face.normal = n;
  face.colour[0] = r, face.colour[1] = g, face.colour[2] = b, face.colour[3] = 1;
  // Linking comes last because it joins the faces to their vertices through the indices set above.
  mesh_link_faces(mesh);
}

class SceneDrawTest : public NullDeviceTest {
 protected:
  void SetUp() override {
    NullDeviceTest::SetUp();
    mat_identity(scene_view_matrix);
    mat_identity(scene_flipper_matrix);
  }
  void TearDown() override {
    // This runs on a mesh that was never filled and on one a loop has already destroyed, so
    // mesh_destroy has to accept both.
    mesh_destroy(mesh);
    NullDeviceTest::TearDown();
  }
  FaceCorner coloured_corner(int i) {
    FaceCorner corners[3];
    void* bytes = nullptr;
    EXPECT_EQ(lib3d_coloured_face_buffer()->Lock(0, 0, &bytes, 0), D3D_OK);
    // The raw bytes are laid straight over FaceCorner, so its field order and 16 bytes must match
    // the buffer's vertex: three floats, then the packed colour.
    std::memcpy(corners, bytes, sizeof corners);
    lib3d_coloured_face_buffer()->Unlock();
    return corners[i];
  }
  DWORD render_state(D3DRENDERSTATETYPE state) {
    return d3d9_device_state(lib3d_device())->render_states[state];
  }
  MeshObject mesh{};
};

// Dividing by this gives (±1, ±1, ±1) unit length, so a normal along that diagonal shades to
// exactly 1 or -1.
const float ROOT3 = std::sqrt(3.0f);

}  // namespace

TEST_F(SceneDrawTest, ThePresetTurnsBlendingOffDepthOnAndCullsCounterClockwise) {
  // All three states are disturbed first, so the checks depend on the preset and not on what the
  // device started with.
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, 18);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, 0);
  lib3d_set_state(LIB3D_STATE_CULL, lib3d_context, 4);
  scene_set_render_preset();
  EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(render_state(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(render_state(D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(SceneDrawTest, TurnedMeshShadesEachCornerByItsTurnedNormalAndPlacesItInViewSpace) {
  struct Case {
    float angle;
    uint32_t colour;
  };
  // The normal faces the light at 0 degrees; turned half round it faces away and goes black.
  const Case cases[] = {{0.0f, 0xFFFF7F3Fu}, {180.0f, 0xFF000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    // At full light the colour is scaled by 255 and cut down: 0.5 gives 127.5, hence 7F, and 0.25
    // gives 63.75, hence 3F.
    make_triangle(mesh, {1 / ROOT3, 1 / ROOT3, -1 / ROOT3}, 1.0f, 0.5f, 0.25f);
    mesh.position = {5, 6, 7};
    scene_draw_turned_mesh(mesh, c.angle);
    EXPECT_EQ(coloured_corner(1).colour, c.colour);
    // Corner 1 is (10, 0, 0) in the mesh, so at angle 0 the position alone moves it to (15, 6, 7).
    if (c.angle == 0.0f) {
      // View space with the device's y the other way round.
      EXPECT_FLOAT_EQ(coloured_corner(1).x, 15.0f);
      EXPECT_FLOAT_EQ(coloured_corner(1).y, -6.0f);
      EXPECT_FLOAT_EQ(coloured_corner(1).z, 7.0f);
    }
    EXPECT_EQ(d3d9_device_state(lib3d_device())->textures[0], nullptr);
    mesh_destroy(mesh);
  }
}

TEST_F(SceneDrawTest, GatesAreGreyFromAboveAndNeverDarkerThanAThird) {
  struct Case {
    float angle;
    uint32_t colour;
  };
  // The hinge runs along x: a quarter turn puts the face on edge, a half turn upside down.
  const Case cases[] = {{0.0f, 0xFFFFFFFFu}, {90.0f, 0xFF4C4C4Cu}, {180.0f, 0xFF4C4C4Cu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    make_triangle(mesh, {0, 0, -1}, 0.2f, 0.4f, 0.6f);
    scene_draw_animated_object(mesh, c.angle);
    EXPECT_EQ(coloured_corner(2).colour, c.colour);
    mesh_destroy(mesh);
  }
}

TEST_F(SceneDrawTest, TheShadedPlungerKeepsShadesBelowZero) {
  // This normal is the exact opposite of the fully lit one, so the shade is -1. It stays unclamped
  // in the mesh's float colours, while alpha is still 1.
  make_triangle(mesh, {-1 / ROOT3, -1 / ROOT3, 1 / ROOT3}, 1, 1, 1);
  scene_draw_shaded_mesh(mesh);
  EXPECT_FLOAT_EQ(mesh.vertices[0].colour[0], -1.0f);
  EXPECT_FLOAT_EQ(mesh.vertices[0].colour[3], 1.0f);
}

TEST_F(SceneDrawTest, FlipperShadowEdgesFacingAwayFromTheLightMoveAlongIt) {
  // The build copies the alpha into the shadow, so it is set beforehand.
  scene_flipper_shadow_alpha = 0.5f;
  scene_build_flipper_shadow(1.0f, 1.0f);
  scene_light_x = 10.0f;
  scene_light_y = 4.0f;
  MeshObject holder{};
  holder.position = {20, 30, 0};
  for (float side : {1.0f, -1.0f}) {
    SCOPED_TRACE(side);
    scene_draw_flipper_shadow(holder, 0.0f, side);
    const MeshObject& shadow = *scene_flipper_shadow_mesh;
    int moved = 0, kept = 0;
    for (int i = 0; i < SCENE_FLIPPER_PROFILE_POINTS; ++i) {
      Vector3 a = shadow.vertices[i].transformed_position;
      Vector3 b = shadow.vertices[(i + 1) % SCENE_FLIPPER_PROFILE_POINTS].transformed_position;
      // The stored profile is already mirrored in x, so side 1 turns it back before comparing.
      if (side > 0) a.x = -a.x, b.x = -b.x;
      // This is the edge's perpendicular (-dy, dx) dotted with the light (10, 4); side corrects
      // the sign for the mirrored winding. For side 1, an edge going from (0, 0) to (0, 1) gives
      // -10, so its first point moves by (10, 4).
      const bool faces_away = (-(b.y - a.y) * 10.0f + (b.x - a.x) * 4.0f) * side < 0.0f;
      const Vector3& p = shadow.vertices[i].position;
      EXPECT_FLOAT_EQ(p.x, a.x + (faces_away ? 10.0f : 0.0f));
      EXPECT_FLOAT_EQ(p.y, a.y + (faces_away ? 4.0f : 0.0f));
      (faces_away ? moved : kept)++;
    }
    // Both counts must be above zero, or the loop would have tested just one of the two outcomes.
    EXPECT_GT(moved, 0);
    EXPECT_GT(kept, 0);
    EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0u);
  }
  scene_free_flipper_shadow();
}

TEST_F(SceneDrawTest, TheBallMapsItsNormalsAndLeavesThePlayUpVector) {
  scene_build_ball_sphere(8.0f);
  scene_camera_eye = {0, 1000, -500};
  scene_camera_target = {0, 500, 0};
  scene_ball_mesh.position = {10, 20, -5};
  d3d9_hook_log_calls(true);
  scene_draw_ball(7);  // beyond the five reflection textures
  EXPECT_FLOAT_EQ(vec_world_up.x, 0.0f);
  EXPECT_FLOAT_EQ(vec_world_up.z, -1.0f);
  bool drawn = false;
  for (const std::string& line : d3d9_call_log())
    drawn |= line.rfind("DrawIndexedPrimitive", 0) == 0;
  EXPECT_TRUE(drawn);
  // Each vertex's texture coordinates come from its own normal.
  RenderBuffer& buffer = scene_ball_buffer;
  ASSERT_NE(buffer.vertex_buffer, nullptr);
  void* bytes = nullptr;
  ASSERT_EQ(buffer.vertex_buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
  // Vertices 0 and 1 are the poles; 40 and the last one lie on rings. A normal with z = -1 maps to
  // v = 1, and one with z = 1 to v = 0.
  for (int i : {0, 1, 40, scene_ball_mesh.vertex_count - 1}) {
    float uv[2];
    std::memcpy(uv, static_cast<uint8_t*>(bytes) + i * buffer.stride + 16, sizeof uv);
    const Vector3& n = scene_ball_mesh.vertices[i].normal;
    EXPECT_FLOAT_EQ(uv[0], 0.5f - 0.5f * n.x);
    EXPECT_FLOAT_EQ(uv[1], 0.5f - 0.5f * n.z);
  }
  buffer.vertex_buffer->Unlock();
  EXPECT_EQ(lib3d_bound_slot(0), scene_ball_texture_slots[SCENE_BALL_TEXTURE_COUNT - 1]);
  mesh_destroy(scene_ball_mesh);
  lib3d_rbuf_destroy(scene_ball_buffer);
  // The ball's buffer is a global that outlives this test's device, so it goes back to a fresh
  // record.
  lib3d_init_render_buffer(scene_ball_buffer);
}

TEST_F(SceneDrawTest, EachObjectDrawLeavesLightingAndBlendingOffAndCullingCounterClockwise) {
  RenderBuffer flipper;
  flipper.flags = RB_FLAG_BASE | RB_FLAG_COLOURS;
  lib3d_rbuf_create(flipper, 3, 3);
  make_triangle(mesh, {0, 0, -1}, 1, 1, 1);
  // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
  // its own type and the list's type cannot be deduced.
  const auto draws = {
      +[](RenderBuffer& b, MeshObject& m) { scene_draw_element(b, m, 30.0f); },
      +[](RenderBuffer& b, MeshObject& m) { scene_draw_element_flat(b, m, -30.0f); },
      +[](RenderBuffer&, MeshObject& m) { scene_draw_blob_shadow(m); },
      +[](RenderBuffer&, MeshObject& m) { scene_draw_shaded_mesh(m); },
      +[](RenderBuffer&, MeshObject& m) { scene_draw_oriented_mesh(m, 10.0f, 20.0f, 30.0f); },
  };
  int i = 0;
  for (auto draw : draws) {
    SCOPED_TRACE(i++);
    // The cull mode is moved away before each draw, so one draw cannot pass on the state its
    // predecessor left.
    lib3d_set_state(LIB3D_STATE_CULL, lib3d_context, 4);
    draw(flipper, mesh);
    EXPECT_EQ(render_state(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  }
  lib3d_rbuf_destroy(flipper);
}
