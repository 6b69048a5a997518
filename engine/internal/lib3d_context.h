// The engine's one state record, EngineContext, held in the global lib3d_context (the face names
// it but hides its fields: the game reaches it through the engine's calls), and its option
// registry: named integers through which render states, device creation, textures and the
// renderer hand settings to one another. An option is looked up by name each time it is read;
// an option that does not exist reads as LIB3D_OPTION_ABSENT. Game thread only.
#pragma once

#include <cstdint>

#include "engine/internal/lib3d_rbuf.h"
#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "platform/d3d9.h"

// Light slots, render textures and built-in effect slots of the context.
constexpr int LIB3D_LIGHT_SLOTS = 1024;
constexpr int LIB3D_RENDER_TEXTURES = 10;
constexpr int LIB3D_EFFECT_SLOTS = 19;

struct LightRecord {
  float position[3];  // a point light's position, or a directional light's normalised direction
  float colour[3];
  float attenuation;  // linear attenuation of a point light; 0 for a directional light
  float range;
  uint8_t directional;
  int32_t enabled;  // set by lib3d_enable_light, cleared by lib3d_disable_light
  float current_colour[3];
  float current_factor;
  float stored_colour[3];  // restored by lib3d_disable_light
  float stored_factor;
  float specular_colour[3];
};

struct EngineContext {
  ListHeader<OptionNode> options;
  float frames_per_second;
  int32_t render_target;  // 13 back buffer, 38 + i render texture i, 14 render texture 0
  int32_t render_texture_count;
  uint8_t light_defined[LIB3D_LIGHT_SLOTS];
  ListHeader<AtlasEntryNode> atlas_entries;
  uint8_t specular_enabled;
  int32_t texture_offset_first, texture_offset_second;
  int32_t render_texture_size[LIB3D_RENDER_TEXTURES];
  uint8_t render_texture_sizes_set;
  TextureManager* textures;
  TextureManager* textures_second;
  int32_t stage_operation[2];
  ID3DXEffect* effects[LIB3D_EFFECT_SLOTS];
  int32_t adapter;  // -1 until the device exists
  D3DFORMAT display_format;
  D3DFORMAT render_texture_format, render_texture_depth_format;
  IDirect3DTexture9* black_texture;
  IDirect3DTexture9* white_texture;
  IDirect3D9* d3d;
  IDirect3DDevice9* device;
  IDirect3DTexture9* render_textures[LIB3D_RENDER_TEXTURES];
  IDirect3DSurface9* render_surfaces[LIB3D_RENDER_TEXTURES];
  IDirect3DSurface9* render_depth_surfaces[LIB3D_RENDER_TEXTURES];
  D3DVIEWPORT9 render_viewports[LIB3D_RENDER_TEXTURES];
  IDirect3DSurface9* back_buffer;
  IDirect3DSurface9* saved_target;
  IDirect3DSurface9* saved_depth;
  D3DCAPS9 caps;
  D3DPRESENT_PARAMETERS present_parameters;
  D3DVIEWPORT9 viewport;
  D3DVIEWPORT9 saved_viewport;
  IDirect3DVertexBuffer9* face_buffer_textured;
  IDirect3DVertexBuffer9* face_buffer_coloured;
  HWND window;
  int32_t width, height;
  CameraParams camera;
  uint8_t render_to_texture;
  int32_t default_render_texture_size;
  LightRecord lights[LIB3D_LIGHT_SLOTS];
  RenderBuffer* current_render_buffer;
  RenderBuffer* shadow_buffer;
  RenderBuffer builtin_shadow_buffer;  // the record shadow_buffer points at once it is made
  int32_t bound_slot[4];
  float ambient[3];
};

// Vertices and indices of the built-in shadow buffer that every projected shadow is drawn from.
constexpr int32_t LIB3D_SHADOW_BUFFER_SIZE = 20000;

void lib3d_set_default_options(EngineContext& context);
int32_t lib3d_option_checksum(const char* name);
OptionNode* lib3d_find_option(EngineContext& context, const char* name);
void lib3d_add_option(EngineContext& context, const char* name);
void lib3d_free_options();
