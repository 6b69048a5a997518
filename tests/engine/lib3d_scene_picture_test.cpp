// One whole frame of the engine on the headless GL device, compared with a reference picture kept
// in tests/engine/data/scene_reference.png, then the same frame after a scripted device loss.
//
// What the reference shows (128 x 96, black background; checked by eye when it was made):
// - left of centre, a lit grouped buffer of three quads: at the back a white-and-grey checker,
//   lit pink-white from a point light near its top left and fading to dim purple-grey towards
//   its bottom right, with a blue directional light over all; in front of it a half-transparent
//   green quad through which the checker shows (dark green where only black is behind it); in
//   front of both, to the lower right, an additive quad of blue stripes that brightens the green
//   quad's corner it covers. The groups' list order is additive, alpha, opaque: drawn in that
//   order the depth test would leave the front quads over black instead of over the checker;
// - at the top right, a quad drawn through its own effect (made by the effect compiler from the
//   description below): the texture's yellow-and-purple checker tinted orange and dark purple;
// - at the top left, two screen sprites of that texture, the second tinted cyan (green and blue);
// - at the bottom, an orange flat face pointing down (left) and a face with red, green and blue
//   corners blended between them (right).
//
// Set VELLORAN_WRITE_REFERENCE=1 to write the reference afresh from this test's frame.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/internal/lib3d_transform.h"
#include "engine/lib3d.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/reference_picture.h"
#include "tests/support/temp_folder.h"

#ifndef ENGINE_TEST_DATA
#error ENGINE_TEST_DATA names the folder of the engine test data
#endif

namespace {

constexpr int32_t WIDTH = 128, HEIGHT = 96;
constexpr int32_t ADDITIVE_SLOT = 1, ALPHA_SLOT = 2, CHECKER_SLOT = 3, SPRITE_SLOT = 4;

// The tinted texture of the own-effect quad: position through WORLD and VIEWPROJ, the texture's
// colour times the effect's "color".
const char* TINT_DESCRIPTION =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tVECTOR color;\n"
    "\tTEXTURE tex;\n"
    "[TECHNIQUE]\tAll cards\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\ttPos=iPos*4WORLD;\n"
    "\t\toPos=tPos*4VIEWPROJ;\n"
    "\t[DIFFUSE]\n"
    "\t\toDiffuse=color;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0=iTexture0;\n"
    "\t[RENDER_STATE]\n"
    "\t\tShadeMode\tSmooth\n"
    "\t\tTexture[0]\ttex\n"
    "\t\tColorOp[0]\tModulate\n"
    "\t\tColorArg1[0]\tTexture\n"
    "\t\tColorArg2[0]\tDiffuse\n"
    "\t\tAlphaOp[0]\tSelectArg2\n"
    "\t\tAlphaArg2[0]\tDiffuse\n"
    "\t\tColorOp[1]\tDisable\n"
    "\t\tAlphaOp[1]\tDisable\n"
    "\t\tCull\tNone\n"
    "\t\tZBuffer\tTrue\n"
    "\t\tZBufferWrite\tTrue\n"
    "\t\tTextureCoordinate[0]\tTexCoo0\n"
    "[END]\n";

// An 8 x 8 RGBA picture of two colours in cells of `cell` pixels, or in stripes of `cell` rows.
std::vector<uint8_t> checker(const uint8_t one[4], const uint8_t two[4], int cell,
                             bool stripes = false) {
  std::vector<uint8_t> pixels(8 * 8 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int column = stripes ? 0 : x / cell;
      const uint8_t* colour = ((column + y / cell) & 1) ? two : one;
      std::memcpy(&pixels[static_cast<size_t>(y * 8 + x) * 4], colour, 4);
    }
  }
  return pixels;
}

// Vertices 4q .. 4q + 3 and faces 2q, 2q + 1 of quad q: a rectangle at depth z facing the
// camera, with texture coordinates over the unit square.
void set_quad(MeshObject& mesh, int32_t q, float x0, float y0, float x1, float y1, float z,
              int16_t texture, uint8_t blend_class) {
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int k = 0; k < 4; ++k) {
    MeshVertex& v = mesh.vertices[4 * q + k];
    v.position = {corners[k][0], corners[k][1], z};
    v.normal = {0.0f, 0.0f, -1.0f};
    v.uv0[0] = k == 1 || k == 2 ? 1.0f : 0.0f;
    v.uv0[1] = k >= 2 ? 1.0f : 0.0f;
    for (float& channel : v.colour) channel = 1.0f;
  }
  mesh_set_quad(mesh, 2 * q, 4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3);
  for (int f = 2 * q; f < 2 * q + 2; ++f) {
    mesh.faces[f].texture = texture;
    mesh.faces[f].key_byte = blend_class;
  }
}

// Pixels whose largest channel difference is above `tolerance`.
int32_t pixels_apart(const Picture& a, const Picture& b, int tolerance) {
  int32_t apart = 0;
  for (size_t p = 0; p + 3 < a.rgba.size() && p + 3 < b.rgba.size(); p += 4) {
    int largest = 0;
    for (size_t k = 0; k < 3; ++k)
      largest = std::max(largest, std::abs(a.rgba[p + k] - b.rgba[p + k]));
    if (largest > tolerance) ++apart;
  }
  return apart;
}

class ScenePictureTest : public EngineFixture {
 protected:
  void SetUp() override {
    start_engine(D3D9_BACKEND_HEADLESS_GL, WIDTH, HEIGHT);
    make_textures();
    make_buffers();
    // Lights are set once: the engine defines them again after a device reset.
    lib3d_set_point_light(c, 0, -70.0f, -45.0f, 60.0f, 1.0f, 0.45f, 0.35f, 0.008f, 400.0f);
    lib3d_set_directional_light(c, 1, 0.9f, 0.7f, 0.6f, 0.15f, 0.3f, 0.7f);
    for (DWORD slot : {0u, 1u}) {
      c.device->LightEnable(slot, TRUE);
      c.lights[slot].enabled = 1;
    }
  }
  void TearDown() override {
    if (grouped) {
      lib3d_rbuf_destroy(*grouped);
      delete grouped;
    }
    lib3d_rbuf_destroy(effect_quad);
    EngineFixture::TearDown();
  }

  void make_textures() {
    const uint8_t blue[4] = {40, 90, 255, 255}, dark[4] = {0, 0, 60, 255};
    const uint8_t green[4] = {40, 255, 60, 128};
    const uint8_t white[4] = {255, 255, 255, 255}, grey[4] = {110, 110, 110, 255};
    const uint8_t yellow[4] = {255, 220, 0, 255}, purple[4] = {120, 0, 160, 255};
    struct Made {
      int32_t slot;
      std::vector<uint8_t> pixels;
      int32_t flags;
    };
    const Made made[] = {{ADDITIVE_SLOT, checker(blue, dark, 2, true), 0},
                         {ALPHA_SLOT, checker(green, green, 8), LIB3D_TEX_ALPHA},
                         {CHECKER_SLOT, checker(white, grey, 2), 0},
                         {SPRITE_SLOT, checker(yellow, purple, 4), 0}};
    for (const Made& m : made) {
      ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, m.slot, 8, 8, m.pixels.data(), 8, 8, m.flags),
                m.slot);
    }
  }

  void make_buffers() {
    MeshObject mesh;
    mesh_construct(mesh);
    mesh_allocate(mesh, 12, 6);
    // In list order additive, alpha, opaque (the builder orders groups by texture number).
    set_quad(mesh, 0, -5.0f, -8.0f, 40.0f, 28.0f, 90.0f, ADDITIVE_SLOT, 2);
    set_quad(mesh, 1, -38.0f, -30.0f, 10.0f, 12.0f, 95.0f, ALPHA_SLOT, 1);
    set_quad(mesh, 2, -62.0f, -42.0f, -8.0f, 20.0f, 100.0f, CHECKER_SLOT, 0);
    mesh_link_faces(mesh);
    grouped = lib3d_build_render_buffer(c, mesh, 0x8D);
    mesh_destroy(mesh);
    ASSERT_NE(grouped, nullptr);
    ASSERT_EQ(grouped->groups.count, 3);

    mesh_construct(mesh);
    mesh_allocate(mesh, 4, 2);
    set_quad(mesh, 0, 22.0f, -44.0f, 62.0f, -14.0f, 100.0f, SPRITE_SLOT, 0);
    mesh_link_faces(mesh);
    effect_quad.context = &c;
    lib3d_rbuf_from_mesh(effect_quad, 0x8D, mesh);
    mesh_destroy(mesh);
    char* failure = lib3d_rbuf_compile_effect(effect_quad, TINT_DESCRIPTION);
    ASSERT_EQ(failure, nullptr) << failure;
    ASSERT_NE(effect_quad.effect, nullptr);
  }

  // The frame: camera, the grouped buffer lit, the effect quad, then unlit sprites and faces.
  void draw_frame() {
    lib3d_clear(c);
    c.camera.focal_length = 96.0f;
    c.camera.near_plane = 1.0f;
    c.camera.far_plane = 1000.0f;
    lib3d_set_projection(c);
    Matrix4x4 identity;
    mat_identity(identity);
    lib3d_set_view(c, identity);
    lib3d_set_world(c, identity);
    lib3d_set_state(LIB3D_STATE_DEPTH, c, 1);
    lib3d_set_state(LIB3D_STATE_STAGE0, c, 1);
    c.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    lib3d_set_state(LIB3D_STATE_LIGHTING, c, 1);
    lib3d_set_ambient(c, 0.1f, 0.1f, 0.1f);

    c.current_render_buffer = grouped;
    lib3d_draw_render_buffer(c);

    D3DXMATRIX world;
    c.device->GetTransform(D3DTS_WORLD, &world);
    effect_quad.effect->SetMatrix("WORLD", &world);
    lib3d_rbuf_set_effect_viewproj(effect_quad);
    const D3DXVECTOR4 tint = {1.0f, 0.8f, 0.6f, 1.0f};
    effect_quad.effect->SetVector("color", &tint);
    lib3d_rbuf_set_effect_texture(effect_quad, SPRITE_SLOT, "tex");
    c.current_render_buffer = &effect_quad;
    lib3d_draw_render_buffer(c);
    c.current_render_buffer = nullptr;

    lib3d_set_state(LIB3D_STATE_LIGHTING, c, 0);
    lib3d_set_state(LIB3D_STATE_BLEND, c, 0);
    lib3d_bind_texture(c, SPRITE_SLOT);
    lib3d_add_sprite(c, 4, 4, 24, 16, 0, 0, 1, 1, 1, 1, 1);
    lib3d_add_sprite_rgba(c, 32, 4, 16, 16, 0, 0, 1, 1, 0.3f, 1.0f, 1.0f, 1.0f);
    lib3d_flush_sprites(c);

    lib3d_set_state(LIB3D_STATE_STAGE0, c, 0);
    draw_faces();
  }

  // Transformed positions reach the device with y negated, which the view negates back: there
  // positive y is up the screen.
  void draw_faces() {
    MeshVertex v[3] = {};
    MeshFace face = {};
    const float flat[3][2] = {{-60, -30}, {-20, -30}, {-40, -46}};
    for (int k = 0; k < 3; ++k) {
      v[k].transformed_position = {flat[k][0], flat[k][1], 100.0f};
      face.corners[k] = &v[k];
    }
    face.colour[0] = 1.0f, face.colour[1] = 0.5f, face.colour[2] = 0.1f, face.colour[3] = 1.0f;
    lib3d_draw_face_flat(face);

    const float world[3][2] = {{0, 44}, {60, 44}, {30, 30}};
    for (int k = 0; k < 3; ++k) {
      v[k].position = {world[k][0], world[k][1], 100.0f};
      for (float& channel : v[k].colour) channel = 0.0f;
      v[k].colour[k] = 1.0f;
      v[k].colour[3] = 1.0f;
    }
    lib3d_draw_face_world_coloured(face);
  }

  Picture frame_picture(const char* name) {
    const std::string prefix = work / name;
    lib3d_save_screenshot(c, prefix.c_str());
    return read_picture(prefix + "0000.png");
  }

  TempFolder work{"scene"};
  RenderBuffer* grouped = nullptr;
  RenderBuffer effect_quad;
};

TEST_F(ScenePictureTest, AFrameMatchesItsReferenceBeforeAndAfterADeviceLoss) {
  const std::string reference_path = std::string(ENGINE_TEST_DATA) + "/scene_reference.png";
  ASSERT_TRUE(lib3d_begin_frame(c));
  draw_frame();
  const Picture first = frame_picture("first");
  lib3d_end_frame(c);
  lib3d_present(c);
  ASSERT_EQ(first.width, WIDTH);
  ASSERT_EQ(first.height, HEIGHT);

  const char* write = std::getenv("VELLORAN_WRITE_REFERENCE");
  if (write && std::strcmp(write, "1") == 0) {
    ImageRecord record = {const_cast<uint8_t*>(first.rgba.data()), WIDTH, HEIGHT, 0, 0};
    img_write_png(reference_path.c_str(), &record);
  }
  const Picture reference = read_picture(reference_path);
  ASSERT_EQ(reference.width, WIDTH) << "no reference picture at " << reference_path;
  ASSERT_EQ(reference.height, HEIGHT);
  // Rasterisers may round an edge pixel or a blend step differently: a handful of pixels may
  // differ, none by much.
  const int32_t allowed = WIDTH * HEIGHT / 200;
  EXPECT_LE(pixels_apart(first, reference, 6), allowed);
  EXPECT_EQ(pixels_apart(first, reference, 48), 0);

  // Lost for two frames, then not reset: the engine recovers and the next frame draws again.
  d3d9_hook_script_loss(c.device, 2);
  int lost_frames = 0;
  while (!lib3d_begin_frame(c) && lost_frames < 10) ++lost_frames;
  EXPECT_EQ(lost_frames, 3);
  draw_frame();
  const Picture after = frame_picture("after");
  lib3d_end_frame(c);
  EXPECT_LE(pixels_apart(after, reference, 6), allowed);
  EXPECT_EQ(pixels_apart(after, reference, 48), 0);
  EXPECT_EQ(pixels_apart(after, first, 0), 0);
}

}  // namespace
