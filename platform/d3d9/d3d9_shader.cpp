// The programmable part of the device: shaders the effect runtime translated, the bound pair and
// their constant registers. Binding only records; the backend compiles at the first draw.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/d3d9/internal/d3d9_internal.h"

// Returns the existing shader when kind, outputs and text all match, so equal shaders share one
// pointer and d3d9_set_shaders can compare addresses. Null means out of memory.
D3D9Shader* d3d9_find_shader(D3D9Device* device, D3D9ShaderKind kind, const char* glsl,
                             uint32_t outputs) {
  for (D3D9Shader* s = device->shaders; s; s = s->next)
    if (s->kind == kind && s->outputs == outputs && strcmp(s->glsl, glsl) == 0) return s;
  D3D9Shader* shader = new (std::nothrow) D3D9Shader();
  // The shader keeps its own copy of the text, from strdup, so it is released with free.
  char* text = strdup(glsl);
  if (!shader || !text) {
    delete shader;
    free(text);
    return nullptr;
  }
  shader->kind = kind;
  // Ids keep rising, even after d3d9_free_shaders has emptied the list.
  shader->id = ++device->next_shader_id;
  shader->glsl = text;
  shader->outputs = outputs;
  shader->next = device->shaders;
  device->shaders = shader;
  return shader;
}

D3D9Shader* d3d9_shader_by_id(const D3D9Device* device, uint32_t id) {
  for (D3D9Shader* s = device->shaders; s; s = s->next)
    if (s->id == id) return s;
  return nullptr;
}

void d3d9_free_shaders(D3D9Device* device) {
  while (D3D9Shader* s = device->shaders) {
    device->shaders = s->next;
    free(s->glsl);
    delete s;
  }
  // The bound pair pointed into the list just freed.
  device->vertex_shader = device->pixel_shader = nullptr;
}

void d3d9_set_shaders(D3D9Device* device, D3D9Shader* vertex, D3D9Shader* pixel) {
  if (device->vertex_shader == vertex && device->pixel_shader == pixel) return;
  device->vertex_shader = vertex;
  device->pixel_shader = pixel;
  device->dirty |= D3D9_DIRTY_SHADERS;
}

namespace {

bool copy_registers(float (*registers)[4], UINT capacity, UINT first, const float* values,
                    UINT count, uint64_t* serial) {
  // Subtracting avoids overflow in first + count: with capacity 32, first 30 and count 4 fail
  // because 4 > 2.
  if (!values || first > capacity || count > capacity - first) return false;
  // Identical bytes leave the serial alone, so it rises only on real changes. A count of 0 also
  // succeeds here.
  if (memcmp(registers[first], values, count * 4 * sizeof(float)) == 0) return true;
  memcpy(registers[first], values, count * 4 * sizeof(float));
  ++*serial;
  return true;
}

}  // namespace

bool d3d9_set_vs_constants(D3D9Device* device, UINT first, const float* values, UINT count) {
  return copy_registers(device->vs_constants, D3D9_VS_CONSTANT_COUNT, first, values, count,
                        &device->vs_constants_serial);
}

bool d3d9_set_ps_constants(D3D9Device* device, UINT first, const float* values, UINT count) {
  return copy_registers(device->ps_constants, D3D9_PS_CONSTANT_COUNT, first, values, count,
                        &device->ps_constants_serial);
}
