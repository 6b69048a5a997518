// The logo intro: set-up of the tubes, their effects and pictures, one frame of the spin and the
// fade, and the release. The tubes shade as chrome through an effect that looks their texture up
// with the world-space normal; the light shafts stretch the silhouette edges away from a light
// behind the viewer and add them onto the picture.
#include "game/intro/intro_logo.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "game/intro/intro_bolts.h"
#include "game/intro/intro_paths.h"
#include "game/loop/game_frame.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"
#include "imaging/imaging.h"
#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"
#include "platform/diagnostics.h"
#include "sim/sim.h"

const char* const INTRO_TUBE_EFFECT = LIB3D_EFFECT_INTRO_TUBE;

const char* const INTRO_LIGHT_SHAFT_EFFECT = LIB3D_EFFECT_INTRO_LIGHT_SHAFT;

RenderBuffer& intro_light_shaft_buffer = intro_edge_buffer;

namespace {

constexpr uint32_t TUBE_BUFFER_FLAGS = 141;  // positions, normals, the vertices' coordinates
// Where the light shafts' light stands: far behind the logo, towards the viewer's side.
constexpr float SHAFT_LIGHT_Z = 25.0f;

struct EffectVector {
  float x, y, z, w;
};

int32_t group_texture(int32_t group) {
  if (group == 1) return intro_env1_texture;
  if (group == 2) return intro_env2_texture;
  return intro_env_texture;
}

// A square picture of data/logo into a new texture slot; a picture that is missing, grey or not
// square leaves the slot empty, with one message.
int32_t load_logo_texture(const char* path, int32_t flags) {
  ImageRecord picture = {};
  img_load_image(&picture, path);
  int32_t slot = LIB3D_NO_SLOT;
  if (!picture.pixels) {
    plat_printf("logo intro: %s cannot be read; drawn without it", path);
  } else if (picture.is_grey || picture.width != picture.height) {
    plat_printf("logo intro: %s is %dx%d%s; a square colour picture is needed", path, picture.width,
                picture.height, picture.is_grey ? " grey" : "");
  } else {
    slot = lib3d_create_texture(flags, picture.width, lib3d_context, picture.pixels, picture.width);
    if (slot < 0) slot = LIB3D_NO_SLOT;
  }
  std::free(picture.pixels);
  return slot;
}

void set_effect_vector(RenderBuffer& buffer, const char* name, EffectVector v) {
  const D3DXVECTOR4 value = {v.x, v.y, v.z, v.w};
  buffer.effect->SetVector(name, &value);
}

void draw_buffer(RenderBuffer& buffer) { lib3d_draw_buffer(lib3d_context, buffer); }

// One copy of the tubes at the given world matrix, the thin frame first and the letters last.
void draw_tubes(const Matrix4x4& world, EffectVector alpha, EffectVector colour) {
  lib3d_set_world(lib3d_context, world);
  for (int32_t group : {1, 2, 0}) {
    RenderBuffer& buffer = intro_tube_buffers[group];
    if (buffer.effect && lib3d_has_device()) {
      lib3d_rbuf_set_effect_world_viewproj(lib3d_context, buffer);
      lib3d_rbuf_set_effect_texture(buffer, group_texture(group), "tex");
      set_effect_vector(buffer, "alpha", alpha);
      set_effect_vector(buffer, "color", colour);
    }
    draw_buffer(buffer);
  }
}

// world = scale, then the logo's turn (row vectors: the scale acts first).
Matrix4x4 scaled(const Matrix4x4& turn, float sx, float sy, float sz) {
  Matrix4x4 scale, out;
  mat_identity(scale);
  mat_scale(scale, sx, sy, sz);
  mat_multiply(out, scale, turn);
  return out;
}

void draw_glow_copies(const Matrix4x4& turn, float b) {
  Matrix4x4 first = scaled(turn, 2.0f * b + 1.0f, 2.0f * b + 1.0f, 5.0f * b + 1.0f);
  // Now and then the first glow jumps aside by a unit: a flicker.
  if (rules_random() % 100 < 10)
    mat_translate(first, static_cast<float>(rules_random() % 3 / 2), 0.0f, 0.0f);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
  draw_tubes(first, {b, b, b, 0.0f}, {1.0f, 0.5f, 1.0f, 0.0f});
  const float s = 4.0f * b + 1.0f;
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
  draw_tubes(scaled(turn, s, s, s), {b / 2.0f, b / 2.0f, b / 2.0f, 0.0f}, {1.0f, 0.1f, 0.1f, 0.0f});
}

void draw_light_shafts(const Matrix4x4& turn, float b) {
  lib3d_set_world(lib3d_context, turn);
  RenderBuffer& buffer = intro_light_shaft_buffer;
  if (buffer.effect && lib3d_has_device()) {
    lib3d_rbuf_set_effect_world_viewproj(lib3d_context, buffer);
    lib3d_rbuf_set_effect_texture(buffer, intro_light_texture, "tex");
    set_effect_vector(buffer, "Light", {0.0f, 0.0f, SHAFT_LIGHT_Z, 0.0f});
    set_effect_vector(buffer, "Decal", {0.2f, 0.2f, 0.2f, 0.0f});
    set_effect_vector(buffer, "longueur", {3.0f * b, 3.0f * b, 3.0f * b, 0.0f});
  }
  draw_buffer(buffer);
}

void draw_front_flash(float b) {
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
  intro_set_disc_centre(b, b, b, b / 2.0f);
  intro_draw_disc(5.0f * b, {0.0f, 0.0f, 0.5f});
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ALPHA);
}

void draw_fade_overlay() {
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_OFF);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ALPHA);
  lib3d_add_sprite_rgba(lib3d_context, 0.0f, 0.0f, static_cast<float>(lib3d_screen_width()),
                        static_cast<float>(lib3d_screen_height()), 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                        0.0f, 0.0f, 1.0f - intro_fade / 256.0f);
  lib3d_flush_sprites(lib3d_context);
}

void draw_frame(const Matrix4x4& turn, float dt) {
  const float b = intro_brightness;
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  lib3d_clear(lib3d_context);
  Matrix4x4 view;
  mat_look_at(view, intro_eye.x, intro_eye.y, intro_eye.z, -intro_eye.x, -intro_eye.y, -intro_eye.z,
              0.0f);
  lib3d_set_projection(lib3d_context);
  lib3d_set_view(lib3d_context, view);
  intro_draw_particles(dt);
  draw_tubes(turn, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f});
  draw_glow_copies(turn, b);
  intro_draw_bolts();
  draw_light_shafts(turn, b);
  draw_front_flash(b);
  if (intro_spin_angle <= 0.0f || intro_skip_requested) draw_fade_overlay();
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
}

// The step of this frame: the time since the last one in 17 ms units, smoothed as the play
// frames smooth it, halved.
float measure_intro_step() {
  LARGE_INTEGER now = {};
  game_read_counter(&now);
  const int64_t frequency = game_timer_frequency > 0 ? game_timer_frequency : 1;
  const double elapsed = static_cast<double>((now.QuadPart - game_timer_start) * 1000) /
                         static_cast<double>(frequency);
  game_timer_start = now.QuadPart;
  game_frame_step = static_cast<float>(elapsed / 17.0) * 0.2f + game_frame_step * 0.8f;
  return game_frame_step * 0.5f;
}

// Escape asks for the end and is used up here, so that it does not also act on the first slide
// after the intro; closing the window asks the same. Other keys and clicks are left to the
// screens after the intro.
void read_skip_request() {
  const bool quit = !win_pump_message();
  bool pressed = quit;
  if (game_key_state[DIK_ESCAPE] == 1) {
    game_key_state[DIK_ESCAPE] = 0;
    pressed = true;
  }
  if (pressed) intro_skip_requested = 1;
}

bool advance_fade(float dt) {
  if (intro_fade > 0.0f) {
    intro_fade -= 4.0f * dt;
    if (intro_fade < 0.0f) intro_fade = 0.0f;
    return false;
  }
  return true;
}

bool advance_countdown(float dt) {
  if (!(intro_spin_angle > 0.0f)) return advance_fade(dt);
  intro_spin_angle -= 5.0f * dt;
  intro_brightness = intro_spin_angle / 720.0f;
  intro_eye.z = 3.0f * intro_brightness - 3.1f;
  if (intro_brightness < 0.0f) intro_brightness = 0.0f;
  if (intro_spin_angle < 0.0f) intro_spin_angle = 0.0f;
  return intro_skip_requested ? advance_fade(dt) : false;
}

}  // namespace

void intro_setup_logo() {
  EngineContext& c = lib3d_context;
  intro_saved_camera = lib3d_camera();
  intro_fade = 256.0f;
  vec_world_up = {0.0f, -1.0f, 0.0f};
  lib3d_set_focal_length(lib3d_focal_length(lib3d_screen_width(), 768, 1024));
  intro_eye = {0.0f, 0.0f, -0.1f};

  intro_build_logo_paths();
  intro_build_flash_disc();
  intro_tube_mesh = intro_build_tube_mesh(0.05f);
  intro_scatter_particles();

  for (int32_t g = 0; g < INTRO_TUBE_GROUPS; ++g) {
    intro_tube_parts[g] = mesh_extract_group(*intro_tube_mesh, static_cast<int16_t>(g));
    lib3d_init_render_buffer(intro_tube_buffers[g]);
    lib3d_rbuf_from_mesh(intro_tube_buffers[g], TUBE_BUFFER_FLAGS, *intro_tube_parts[g]);
  }
  // A buffer whose effect does not compile is drawn by the engine's own path.
  for (RenderBuffer& buffer : intro_tube_buffers)
    std::free(lib3d_rbuf_compile_effect(buffer, INTRO_TUBE_EFFECT));

  lib3d_set_clip_planes(0.1f, 5.0f);
  const int32_t mip_option = lib3d_get_option(c, "X");
  lib3d_set_state(LIB3D_STATE_TOGGLE, c, LIB3D_TOGGLE_MIP_OFF);
  intro_env_texture = load_logo_texture("data/logo/env", 0);
  intro_env1_texture = load_logo_texture("data/logo/env1", 0);
  intro_env2_texture = load_logo_texture("data/logo/env2", 0);
  intro_light_texture = load_logo_texture("data/logo/light", 0);
  intro_thunder_texture = load_logo_texture("data/logo/thunder", LIB3D_TEX_ALPHA);
  // The pictures loaded after the intro get the mip levels they would have had without it.
  if (mip_option != 0) lib3d_set_state(LIB3D_STATE_TOGGLE, c, LIB3D_TOGGLE_MIP_ON);

  intro_brightness = 1.0f;
  intro_spin_angle = 720.0f;
  intro_logo_mesh = intro_tube_mesh;
  // The record may still name the device of an earlier set-up.
  lib3d_init_render_buffer(intro_light_shaft_buffer);
  lib3d_rbuf_build_edge_quads();
  std::free(lib3d_rbuf_compile_effect(intro_light_shaft_buffer, INTRO_LIGHT_SHAFT_EFFECT));
  game_restart_timer();
  intro_bolt_count = 0;
  intro_build_bolt_strip();
}

uint8_t intro_run_logo_frame() {
  const float dt = measure_intro_step();
  vec_world_up = {0.0f, -1.0f, 0.0f};
  Matrix4x4 turn;
  mat_identity(turn);
  mat_rotate_euler(turn, 0.0f, intro_spin_angle, 0.0f);
  intro_update_bolts(turn, dt);
  intro_eye.x = intro_eye.y = 0.0f;
  read_skip_request();
  const bool finished = advance_countdown(dt);
  if (lib3d_begin_frame(lib3d_context)) {
    draw_frame(turn, dt);
    lib3d_end_frame(lib3d_context);
    lib3d_present(lib3d_context);
  }
  return finished ? 1 : 0;
}

void intro_free_logo() {
  lib3d_rbuf_destroy(intro_light_shaft_buffer);
  intro_logo_mesh = nullptr;
  if (intro_tube_mesh) {
    mesh_destroy(*intro_tube_mesh);
    delete intro_tube_mesh;
    intro_tube_mesh = nullptr;
  }
  lib3d_rbuf_destroy(intro_flash_disc);
  for (int32_t g = 0; g < INTRO_TUBE_GROUPS; ++g) {
    if (intro_tube_parts[g]) {
      mesh_destroy(*intro_tube_parts[g]);
      delete intro_tube_parts[g];
      intro_tube_parts[g] = nullptr;
    }
    lib3d_rbuf_destroy(intro_tube_buffers[g]);
  }
  for (int32_t* slot : {&intro_env_texture, &intro_env1_texture, &intro_env2_texture,
                        &intro_light_texture, &intro_thunder_texture}) {
    if (*slot != LIB3D_NO_SLOT) lib3d_free_texture(*slot);
    *slot = LIB3D_NO_SLOT;
  }
  intro_free_bolt_strip();
  intro_free_logo_paths();
  lib3d_set_camera(intro_saved_camera);
}
