// The 3D title of the main menu. Sections: effect descriptions; the text; building, drawing and
// releasing the title.
#include "game/title/intro_title.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/intro/intro_logo.h"
#include "imaging/imaging.h"
#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"
#include "platform/diagnostics.h"

// ---- Effect descriptions ------------------------------------------------------------------------

const char* const INTRO_CHROME_EFFECT = LIB3D_EFFECT_INTRO_CHROME;

const char* const INTRO_TITLE_TINT_EFFECT = LIB3D_EFFECT_INTRO_TITLE_TINT;

const char* const INTRO_TITLE_SHAFT_EFFECT = LIB3D_EFFECT_INTRO_TITLE_SHAFT;

namespace {

constexpr uint32_t TITLE_BUFFER_FLAGS = 141;  // position, normal, vertex texture coordinates
constexpr uint32_t TITLE_SHAFT_FLAGS = 4109;  // the same as a shadow volume
constexpr int32_t TITLE_PICTURE_EDGE = 256;

// Compiles an effect onto a buffer that holds faces; a failed compile leaves the buffer drawn
// without an effect of its own.
void title_compile_effect(RenderBuffer& buffer, const char* description) {
  if (buffer.index_count <= 0) return;
  std::free(lib3d_rbuf_compile_effect(buffer, description));
}

void title_set_vector(RenderBuffer& buffer, const char* name, float x, float y, float z) {
  const D3DXVECTOR4 value = {x, y, z, 0.0f};
  buffer.effect->SetVector(name, &value);
}

void title_draw_buffer(RenderBuffer& buffer) {
  if (buffer.index_count <= 0) return;
  lib3d_draw_buffer(lib3d_context, buffer);
}

void title_delete_mesh(MeshObject*& mesh) {
  if (!mesh) return;
  mesh_destroy(*mesh);
  delete mesh;
  mesh = nullptr;
}

void title_delete_buffer(RenderBuffer*& buffer) {
  if (!buffer) return;
  lib3d_rbuf_destroy(*buffer);
  delete buffer;
  buffer = nullptr;
}

// A square picture into a texture slot; anything else is named on stderr and the slot stays
// empty, so the faces that use it draw untextured.
void title_load_picture(int32_t slot, const char* path) {
  ImageRecord picture = {};
  img_load_image(&picture, path);
  if (picture.pixels && !picture.is_grey && picture.width == picture.height) {
    lib3d_load_texture_at(0, TITLE_PICTURE_EDGE, lib3d_context, slot, picture.pixels,
                          picture.width);
  } else {
    plat_printf("%s: missing or not a square colour picture; the title is drawn without it", path);
  }
  std::free(picture.pixels);
}

void title_free_slot(int32_t slot) { lib3d_free_texture(slot); }

// The text's own drawables: the letter faces and the chrome apart when the text has chrome
// faces, and its light shafts. Made only for an engine with a device.
void title_build_text_drawables(TitleFont& font) {
  MeshObject& text = *font.text_mesh;
  if (!font.context || !lib3d_has_device() || text.face_count == 0) return;
  bool chrome = false;
  for (int32_t f = 0; f < text.face_count && !chrome; ++f) chrome = text.faces[f].group == 1;
  const uint32_t face_flags = 0x85 + (font.drawable_mode == 1   ? 8
                                      : font.drawable_mode == 0 ? 2
                                                                : 0);
  if (chrome) {
    MeshObject* faces = mesh_extract_group(text, 0);
    MeshObject* walls = mesh_extract_group(text, 1);
    font.text_drawables[0] = lib3d_build_render_buffer(*font.context, *faces, face_flags);
    font.text_drawables[1] = lib3d_build_render_buffer(*font.context, *walls, TITLE_BUFFER_FLAGS);
    if (font.text_drawables[1])
      title_compile_effect(*font.text_drawables[1], INTRO_TITLE_TINT_EFFECT);
    title_delete_mesh(faces);
    title_delete_mesh(walls);
  } else {
    font.text_drawables[0] = lib3d_build_render_buffer(*font.context, text, face_flags);
  }
  font.text_drawables[2] = new RenderBuffer{};
  lib3d_init_render_buffer(*font.text_drawables[2]);
  lib3d_rbuf_build_shadow_volume(text, *font.text_drawables[2], TITLE_SHAFT_FLAGS);
  title_compile_effect(*font.text_drawables[2], INTRO_TITLE_SHAFT_EFFECT);
}

}  // namespace

// ---- The text -----------------------------------------------------------------------------------

void intro_free_title_text(TitleFont& font) {
  title_delete_mesh(font.text_mesh);
  for (RenderBuffer*& drawable : font.text_drawables) title_delete_buffer(drawable);
}

void intro_layout_title_text(TitleFont& font, const char* text) {
  const uint8_t flags = static_cast<uint8_t>(font.rim_flag * TITLE_GLYPH_RIM);
  float width = 0.0f;
  for (const char* c = text; *c; ++c) {
    const uint8_t code = static_cast<uint8_t>(*c);
    if (code == ' ') {
      width += font.space_width;
      continue;
    }
    if (!font.glyph_meshes[code]) intro_build_glyph_mesh(font, code, 2.0f, flags);
    width += font.advance[code];
  }
  MeshMergeBuffer merge = {};
  mesh_merge_init(merge);
  Matrix4x4 normals;
  mat_identity(normals);
  float pen = 0.0f;
  for (const char* c = text; *c; ++c) {
    const uint8_t code = static_cast<uint8_t>(*c);
    if (code == ' ') {
      pen += font.space_width;
      continue;
    }
    Matrix4x4 place;
    mat_identity(place);
    mat_translate(place, pen - width / 2.0f, 0.0f, 0.0f);
    MeshObject& glyph = *font.glyph_meshes[code];
    mesh_transform_to_world(glyph, place, normals);
    mesh_merge_add_transformed(merge, glyph);
    pen += font.advance[code];
  }
  MeshObject* merged = mesh_merge_build(merge);
  mesh_merge_free(merge);
  mesh_center_on_centroid(*merged);
  intro_free_title_text(font);
  font.text_mesh = merged;
  title_build_text_drawables(font);
}

void intro_build_title_text(TitleFont& font) { intro_layout_title_text(font, INTRO_TITLE_TEXT); }

// ---- Building, drawing and releasing the title --------------------------------------------------

void intro_build_title() {
  intro_free_title();
  TitleFont font = {};
  intro_set_title_defaults(font);
  intro_init_title_font(font);
  font.bevel = 0.12f;
  font.context = &lib3d_context;
  font.half_depth = 0.1f;
  font.texture_ids[TITLE_PART_BACK_CAP] = 1;
  font.texture_ids[TITLE_PART_FIRST_BAND] = 1;
  font.texture_ids[TITLE_PART_OTHER_BANDS] = 1;
  font.rim_position = 0.8f;
  font.rim_flag = 1;
  if (!intro_open_title_font(font)) {
    intro_close_title_font(font);
    return;
  }
  intro_build_title_text(font);
  if (font.text_mesh->face_count == 0) {
    plat_printf("%s: no outline for the letters of \"%s\"; the main menu has no 3D title",
                TITLE_FONT_PATH, INTRO_TITLE_TEXT);
  } else {
    mesh_current = mesh_clone(*font.text_mesh);
  }
  intro_free_title_font(font);
  intro_free_title_text(font);
  intro_close_title_font(font);
  if (!mesh_current) return;

  Matrix4x4 flip;
  mat_identity(flip);
  mat_scale(flip, -1.0f, -1.0f, 1.0f);
  mesh_transform_current(flip, flip);
  mesh_center_current_on_bounds();
  mesh_link_faces(*mesh_current);
  mesh_compute_normals(*mesh_current);

  for (RenderBuffer& buffer : intro_title_buffers) lib3d_init_render_buffer(buffer);
  lib3d_rbuf_build_shadow_volume(*mesh_current, intro_title_buffers[2], TITLE_BUFFER_FLAGS);
  // The title's shafts are the logo's: pushed away from "Light" by "longueur", two-sided, additive.
  title_compile_effect(intro_title_buffers[2], INTRO_LIGHT_SHAFT_EFFECT);
  lib3d_rbuf_from_mesh_shared(intro_title_buffers[0], 0, TITLE_BUFFER_FLAGS, *mesh_current);
  lib3d_rbuf_from_mesh_shared(intro_title_buffers[1], 1, TITLE_BUFFER_FLAGS, *mesh_current);
  title_compile_effect(intro_title_buffers[1], INTRO_CHROME_EFFECT);

  title_load_picture(TITLE_TEXTURE_SLOT, "data/logo/velloran");
  title_load_picture(TITLE_CHROME_SLOT, "data/logo/chrome");
  intro_title_radius = 1.7f * mesh_current_radius();
}

void intro_draw_title() {
  if (!mesh_current || !lib3d_has_device()) return;
  EngineContext& context = lib3d_context;
  vec_world_up = {0.0f, -1.0f, 0.0f};
  lib3d_clear_depth();

  // The wobble advances per drawn frame, whatever the frame time.
  intro_title_clock += 0.01f;
  const float c = intro_title_clock;
  const float ax = 15.0f * std::sin(2.0f * c), ay = 20.0f * std::sin(4.0f * c);
  const float az = 10.0f * std::sin(3.0f * c);

  const float r = intro_title_radius;
  lib3d_set_clip_planes(0.01f, 100.0f);
  lib3d_set_focal_length(lib3d_focal_length(lib3d_screen_width(), 900, 1920));
  lib3d_set_projection(context);
  Matrix4x4 view;
  mat_look_at(view, 0.0f, 0.0f, r, 0.0f, 0.0f, -r, 0.0f);
  lib3d_set_view(context, view);
  Matrix4x4 world;
  mat_identity(world);
  mat_rotate_euler(world, ax + 90.0f, ay, az);
  mat_translate(world, 0.0f, -r / 5.0f, 0.0f);
  lib3d_set_world(context, world);

  RenderBuffer& faces = intro_title_buffers[0];
  RenderBuffer& chrome = intro_title_buffers[1];
  RenderBuffer& shafts = intro_title_buffers[2];
  if (chrome.effect) {
    lib3d_rbuf_set_effect_world_viewproj(context, chrome);
    lib3d_rbuf_set_effect_texture(chrome, TITLE_CHROME_SLOT, "tex");
  }
  lib3d_bind_texture(context, TITLE_TEXTURE_SLOT);
  title_draw_buffer(faces);
  title_draw_buffer(chrome);

  // Without its effect the shaft buffer would go to the stencil shadow drawing: no shafts then.
  if (!shafts.effect) return;
  lib3d_rbuf_set_effect_world_viewproj(context, shafts);
  lib3d_rbuf_set_effect_texture(shafts, TITLE_TEXTURE_SLOT, "tex");
  title_set_vector(shafts, "Light", 0.0f, -r / 5.0f, -r);
  title_set_vector(shafts, "Decal", 0.2f, 0.2f, 0.2f);
  title_set_vector(shafts, "longueur", 0.55f, 0.55f, 0.55f);
  title_draw_buffer(shafts);
}

void intro_free_title() {
  if (!mesh_current) return;
  // The shaft buffer goes too: the device must hold no buffer of the title after it.
  for (RenderBuffer& buffer : intro_title_buffers) lib3d_rbuf_destroy(buffer);
  mesh_destroy(*mesh_current);
  delete mesh_current;
  mesh_current = nullptr;
  title_free_slot(TITLE_TEXTURE_SLOT);
  title_free_slot(TITLE_CHROME_SLOT);
}
