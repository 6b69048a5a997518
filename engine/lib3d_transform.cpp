// The transforms and lights handed to the device: the projection, the view with its second column
// negated for the device's y axis, the world, the ambient colour and the light slots, each kept so
// it can be set again after a reset. A slot outside the 1024 is ignored.
#include "engine/internal/lib3d_transform.h"

#include <cmath>
#include <cstring>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_render_states.h"
#include "platform/d3dx9.h"
#include "platform/numeric.h"

namespace {

// Copies the 16 floats as they lie, without transposing, so both types must keep the same element
// order.
D3DMATRIX to_device(const Matrix4x4& m) {
  D3DMATRIX out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

D3DMATRIX device_identity() {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Guards the indexing of lights and light_defined; apply_light relies on its callers having
// checked.
bool valid_slot(int32_t slot) { return slot >= 0 && slot < LIB3D_LIGHT_SLOTS; }

// The colour is passed separately because callers send different ones of the record: its set,
// current or stored colour. Fields not assigned stay zero.
D3DLIGHT9 device_light(const LightRecord& r, const float colour[3]) {
  D3DLIGHT9 light = {};
  light.Diffuse = {colour[0], colour[1], colour[2], 0.0f};
  light.Specular = {r.specular_colour[0], r.specular_colour[1], r.specular_colour[2], 0.0f};
  if (r.directional) {
    light.Type = D3DLIGHT_DIRECTIONAL;
    // A directional record keeps its direction in the position field.
    light.Direction = {r.position[0], r.position[1], r.position[2]};
  } else {
    light.Type = D3DLIGHT_POINT;
    light.Position = {r.position[0], r.position[1], r.position[2]};
    light.Range = r.range;
    light.Attenuation0 = 1.0f;
    // With a constant term of 1 the light falls off as 1 / (1 + attenuation x distance): 0.5 at
    // distance 2 halves it.
    light.Attenuation1 = r.attenuation;
    light.Attenuation2 = 0.0f;
  }
  return light;
}

// Puts all three copies of the colour and both factors back in step, so setting a light discards
// any change made to its current colour.
void set_colours(LightRecord& r, float red, float green, float blue) {
  const float colour[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    r.colour[i] = r.current_colour[i] = r.stored_colour[i] = colour[i];
    r.specular_colour[i] = 1.0f;
  }
  r.current_factor = r.stored_factor = 1.0f;
}

// Without a device nothing is sent, but the record has already been filled, so
// lib3d_reapply_lights can send it later. The light is not switched on here.
void apply_light(EngineContext& c, int32_t slot, const float colour[3]) {
  if (!c.device) return;
  const D3DLIGHT9 light = device_light(c.lights[slot], colour);
  c.device->SetLight(static_cast<DWORD>(slot), &light);
}

}  // namespace

// Derives the vertical field of view from the focal length in pixels: height 480 with focal length
// 240 gives 2 x atan(1), or 90 degrees. The device must exist and the focal length must not be 0.
void lib3d_set_projection(EngineContext& c) {
  const float fov = 2.0f * std::atan(static_cast<float>(c.height) / (2.0f * c.camera.focal_length));
  const D3DMATRIX identity = device_identity();
  // World and view are reset along with the projection, so callers must set both again before
  // drawing with them.
  c.device->SetTransform(D3DTS_WORLD, &identity);
  c.device->SetTransform(D3DTS_VIEW, &identity);
  // Other render targets are treated as square unless option M is on.
  float aspect = 1.0f;
  if (c.render_target == LIB3D_TARGET_BACK_BUFFER || lib3d_option_switch_on(c, "M")) {
    const float scaled_width = static_cast<float>(c.width) * c.camera.horizontal_scale;
    aspect = scaled_width / static_cast<float>(c.height);
  }
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, fov, aspect, c.camera.near_plane, c.camera.far_plane);
  c.device->SetTransform(D3DTS_PROJECTION, &projection);
}

// The product is taken in 64 bits, and the whole-number division drops the fraction before the
// conversion: 5 x 1 / 2 gives 2. The denominator must not be 0.
float lib3d_focal_length(int32_t width, int32_t numerator, int32_t denominator) {
  return static_cast<float>(static_cast<int64_t>(width) * numerator / denominator);
}

CameraParams lib3d_camera() { return lib3d_context.camera; }
// Changes the stored camera; the device sees it at the next lib3d_set_projection. The same holds
// for the focal length and clip plane setters.
void lib3d_set_camera(const CameraParams& camera) { lib3d_context.camera = camera; }
void lib3d_set_focal_length(float focal_length) {
  lib3d_context.camera.focal_length = focal_length;
}

void lib3d_set_clip_planes(float near_plane, float far_plane) {
  lib3d_context.camera.near_plane = near_plane;
  lib3d_context.camera.far_plane = far_plane;
}

void lib3d_set_view(EngineContext& c, Matrix4x4 view) {
  // Elements 1, 5, 9 and 13 produce the y of a row vector times the matrix, so negating them
  // mirrors the picture vertically and also reverses the winding of triangles. The view is passed
  // by value, so the caller's matrix is unchanged.
  for (int row = 0; row < 4; ++row) view.m[row * 4 + 1] = -view.m[row * 4 + 1];
  const D3DMATRIX m = to_device(view);
  c.device->SetTransform(D3DTS_VIEW, &m);
}

void lib3d_set_view_transient(Matrix4x4 view) { lib3d_set_view(lib3d_context, view); }

// Sent unchanged: the y axis is flipped in the view, and flipping it here too would cancel that.
void lib3d_set_world(EngineContext& c, Matrix4x4 world) {
  const D3DMATRIX m = to_device(world);
  c.device->SetTransform(D3DTS_WORLD, &m);
}

void lib3d_set_ambient(EngineContext& c, float red, float green, float blue) {
  c.ambient[0] = red;
  c.ambient[1] = green;
  c.ambient[2] = blue;
  const auto channel = [](float v) {
    // Channels belong in 0 to 1, where 1 becomes 255. The mask keeps a value from spilling into
    // its neighbour's bits but does not clamp it.
    return static_cast<uint32_t>(plat_float_to_int(v * 255.0f)) & 0xFFu;
  };
  c.device->SetRenderState(D3DRS_AMBIENT, channel(red) << 16 | channel(green) << 8 | channel(blue));
}

// Fills and sends the record without touching its enabled flag; lib3d_enable_light switches the
// slot on.
void lib3d_set_point_light(EngineContext& c, int32_t slot, float x, float y, float z, float red,
                           float green, float blue, float attenuation, float range) {
  if (!valid_slot(slot)) return;
  c.light_defined[slot] = 1;
  LightRecord& r = c.lights[slot];
  r.position[0] = x;
  r.position[1] = y;
  r.position[2] = z;
  set_colours(r, red, green, blue);
  r.attenuation = attenuation;
  r.range = range;
  r.directional = 0;
  apply_light(c, slot, r.colour);
}

void lib3d_set_directional_light(EngineContext& c, int32_t slot, float x, float y, float z,
                                 float red, float green, float blue) {
  if (!valid_slot(slot)) return;
  // Marks the slot for lib3d_reapply_lights, which passes over slots that were never set.
  c.light_defined[slot] = 1;
  LightRecord& r = c.lights[slot];
  Vector3 direction = {x, y, z};
  vec_normalize(direction);
  r.position[0] = direction.x;
  r.position[1] = direction.y;
  r.position[2] = direction.z;
  set_colours(r, red, green, blue);
  // The range keeps its former value, which device_light does not read for a directional light.
  r.attenuation = 0.0f;
  r.directional = 1;
  apply_light(c, slot, r.colour);
}

void lib3d_disable_light(EngineContext& c, int32_t slot) {
  if (!valid_slot(slot)) return;
  LightRecord& r = c.lights[slot];
  // The current colour goes back to the stored one before the light is sent, so a changed colour
  // does not return when the slot is enabled again.
  for (int i = 0; i < 3; ++i) r.current_colour[i] = r.stored_colour[i];
  r.current_factor = r.stored_factor;
  apply_light(c, slot, r.stored_colour);
  if (c.device) c.device->LightEnable(static_cast<DWORD>(slot), FALSE);
  r.enabled = 0;
}

// Works on the global context, unlike lib3d_disable_light, and sends no light data, so the slot
// should have been set first.
void lib3d_enable_light(int32_t slot) {
  EngineContext& c = lib3d_context;
  if (!valid_slot(slot)) return;
  if (c.device) c.device->LightEnable(static_cast<DWORD>(slot), TRUE);
  c.lights[slot].enabled = 1;
}

// Needs a device. An enabled slot gets its current colour back and is switched on; a disabled one
// goes through lib3d_disable_light, which sends the stored colour over it and switches it off.
void lib3d_reapply_lights(EngineContext& c) {
  for (int32_t slot = 0; slot < LIB3D_LIGHT_SLOTS; ++slot) {
    if (!c.light_defined[slot]) continue;
    LightRecord& r = c.lights[slot];
    apply_light(c, slot, r.current_colour);
    if (r.enabled)
      c.device->LightEnable(static_cast<DWORD>(slot), TRUE);
    else
      lib3d_disable_light(c, slot);
  }
}
