// The engine context's construction and release and its option registry: the default options in
// creation order, each found by a checksum and its name (cut to 63 characters). A name never
// added reads as LIB3D_OPTION_ABSENT.
#include "engine/internal/lib3d_context.h"

#include <cstring>

#include "engine/internal/lib3d_effect_bind.h"
#include "engine/internal/lib3d_imports.h"
#include "engine/internal/lib3d_texmgr.h"

namespace {

// One row of the default table. The name is only a pointer to a literal, and the option list gets
// its own copy of the characters.
struct DefaultOption {
  const char* name;
  int32_t value;
};

// In creation order; `g` is deliberately absent until its render-state category sets it.
constexpr DefaultOption kDefaultOptions[] = {
    {"h", 20}, {"f", 1}, {"H", 1}, {"J", 13}, {"K", 1}, {"L", 1},   {"M", 1},
    {"N", 0},  {"R", 1}, {"W", 0}, {"X", 0},  {"Y", 0}, {"D", 256}, {"a", 0},
    {"c", 0},  {"b", 0}, {"E", 1}, {"F", 0},  {"d", 1}, {"e", 1},
};

// Names longer than 63 characters are cut, as the registry stores them.
void copy_name(char (&buffer)[64], const char* name) {
  // strncpy writes no terminator when the name fills the space, so the last byte is set by hand. A
  // 70-character name keeps its first 63 characters, with the zero at index 63.
  std::strncpy(buffer, name, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
}

}  // namespace

// Adds up the bytes as unsigned values, so characters above 127 count as positive. "ab" gives 97 +
// 98 = 195, and so does "ba": equal sums do not prove equal names.
int32_t lib3d_option_checksum(const char* name) {
  uint32_t sum = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) sum += *p;
  return static_cast<int32_t>(sum);
}

OptionNode* lib3d_find_option(EngineContext& context, const char* name) {
  // The name looked for is cut just as the stored one was; otherwise a longer name would never
  // match its own entry.
  char buffer[64];
  copy_name(buffer, name);
  const int32_t checksum = lib3d_option_checksum(buffer);
  for (OptionNode* node = context.options.head; node; node = node->next) {
    // The sum is a cheap filter that skips most string compares; strcmp makes the final decision.
    if (node->option.checksum != checksum) continue;
    if (std::strcmp(node->option.name, buffer) == 0) return node;
  }
  return nullptr;
}

void lib3d_add_option(EngineContext& context, const char* name) {
  // A name already held keeps its node and value, so each name appears once. Names that differ
  // only after character 63 count as the same.
  if (lib3d_find_option(context, name)) return;
  EngineOption option = {};
  copy_name(option.name, name);
  option.checksum = lib3d_option_checksum(option.name);
  list_append_option(context.options, option);
}

int32_t lib3d_get_option(EngineContext& context, const char* name) {
  OptionNode* node = lib3d_find_option(context, name);
  return node ? node->option.value : LIB3D_OPTION_ABSENT;
}

// Gives write access to the value inside the list node, adding the option with value 0 when it is
// missing. The reference must not be used after the options are freed.
int32_t& lib3d_option_ref(EngineContext& context, const char* name) {
  OptionNode* node = lib3d_find_option(context, name);
  if (!node) {
    lib3d_add_option(context, name);
    node = lib3d_find_option(context, name);
  }
  return node->option.value;
}

// A missing option counts as on; only a stored 0 switches it off.
bool lib3d_option_switch_on(EngineContext& context, const char* name) {
  OptionNode* node = lib3d_find_option(context, name);
  return !node || node->option.value != 0;
}

// Overwrites the values of options that already exist and leaves names outside the table alone.
void lib3d_set_default_options(EngineContext& context) {
  for (const DefaultOption& option : kDefaultOptions) {
    lib3d_option_ref(context, option.name) = option.value;
  }
}

void lib3d_free_options() { list_free_nodes(lib3d_context.options); }

EngineContext* lib3d_construct_context() {
  EngineContext& c = lib3d_context;
  // A context built before, by an earlier start of the game in this process, gives back what it
  // holds first.
  lib3d_release_context(c);
  // Must come after the release, which needs the old list to find the nodes it frees.
  list_init(c.options);
  list_init(c.atlas_entries);
  for (LightRecord& light : c.lights) light.enabled = 0;
  std::memset(c.light_defined, 0, sizeof c.light_defined);
  c.builtin_shadow_buffer = RenderBuffer{};
  c.shadow_buffer = nullptr;
  c.current_render_buffer = nullptr;
  c.render_texture_size[0] = 128;
  for (int i = 1; i < LIB3D_RENDER_TEXTURES; ++i) c.render_texture_size[i] = 256;
  c.render_texture_sizes_set = 0;
  lib3d_set_default_options(c);
  c.textures = lib3d_texmgr_construct(&c);
  c.textures_second = lib3d_texmgr_construct(&c);
  c.camera = {1.0f, 768.0f, 0.1f, 3000.0f};
  for (int32_t& slot : c.bound_slot) slot = LIB3D_NO_SLOT;
  c.render_to_texture = 0;
  c.render_texture_count = 0;
  c.width = 1024;
  c.height = 768;
  for (ID3DXEffect*& effect : c.effects) effect = nullptr;
  c.adapter = -1;
  c.d3d = nullptr;
  c.device = nullptr;
  for (int i = 0; i < LIB3D_RENDER_TEXTURES; ++i) {
    c.render_textures[i] = nullptr;
    c.render_surfaces[i] = nullptr;
    c.render_depth_surfaces[i] = nullptr;
  }
  c.back_buffer = c.saved_target = c.saved_depth = nullptr;
  c.black_texture = c.white_texture = nullptr;
  c.face_buffer_textured = c.face_buffer_coloured = nullptr;
  c.specular_enabled = 1;
  c.default_render_texture_size = 256;
  c.stage_operation[0] = c.stage_operation[1] = D3DTOP_MODULATE;
  c.render_target = 13;
  c.frames_per_second = 60.0f;
  lib3d_fill_effect_imports();
  // The context is the one global object, so every call returns the same address and the caller
  // must not delete it.
  return &c;
}

void lib3d_release_context(EngineContext& context) {
  if (context.textures) lib3d_texmgr_destroy(context.textures);
  if (context.textures_second) lib3d_texmgr_destroy(context.textures_second);
  // Cleared so that a second release does not destroy the same managers again.
  context.textures = context.textures_second = nullptr;
  list_free_nodes(context.options);
}

int32_t lib3d_screen_width() { return lib3d_context.width; }
int32_t lib3d_screen_height() { return lib3d_context.height; }
