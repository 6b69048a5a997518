// Drawing on OpenGL: the device's changed states become GL state, the fixed-function program of the
// state key is bound with the uniforms it has not seen yet, and the vertices come from the stream
// buffer or, for draws from user memory and from small buffers, are streamed into one persistent
// buffer. Nothing here compiles or allocates once the programs of a scene exist.
#include <cmath>
#include <cstring>

#include "platform/d3d9/gl/internal/gl_backend.h"

namespace {

GLenum primitive_mode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// ---- Transforms and lights ----------------------------------------------------------------------
void multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      out->m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                     a.m[r][3] * b.m[3][c];
}

// Normals go through the inverse transpose of the world-view matrix's 3 x 3 part.
void normal_matrix(const D3DMATRIX& m, float out[9]) {
  float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32,
        i = m._33;
  float co[9] = {e * i - f * h,    -(d * i - f * g), d * h - e * g,
                 -(b * i - c * h), a * i - c * g,    -(a * h - b * g),
                 b * f - c * e,    -(a * f - c * d), a * e - b * d};
  float det = a * co[0] + b * co[1] + c * co[2];
  float inv = det != 0.0f ? 1.0f / det : 0.0f;
  // The cofactor matrix over the determinant is the inverse transpose, already in row order.
  for (int k = 0; k < 9; k++) out[k] = co[k] * inv;
}

void derive_transforms(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  const D3D9DeviceState& s = device->state;
  D3DMATRIX world_view, all;
  multiply(s.world, s.view, &world_view);
  multiply(world_view, s.projection, &all);
  memcpy(gl->world_view, world_view.m, sizeof(gl->world_view));
  memcpy(gl->world_view_projection, all.m, sizeof(gl->world_view_projection));
  normal_matrix(world_view, gl->normal_matrix);
  gl->transforms_serial++;
}

void colour4(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

void derive_lights(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  const D3D9DeviceState& s = device->state;
  const D3DMATRIX& v = s.view;
  GLLights& lights = gl->lights;
  lights = {};
  for (int index = 0; index < D3D9_LIGHT_SLOTS && lights.count < D3D9_MAX_ACTIVE_LIGHTS; index++) {
    const D3D9LightSlot& slot = s.lights[index];
    if (!slot.enabled) continue;
    const D3DLIGHT9& light = slot.light;
    int n = lights.count++;
    lights.types[n] = static_cast<uint8_t>(light.Type);
    float* p = lights.position[n];
    if (light.Type == D3DLIGHT_POINT) {
      const D3DVECTOR& q = light.Position;
      for (int c = 0; c < 3; c++)
        p[c] = q.x * v.m[0][c] + q.y * v.m[1][c] + q.z * v.m[2][c] + v.m[3][c];
    } else {
      const D3DVECTOR& d = light.Direction;
      for (int c = 0; c < 3; c++) p[c] = -(d.x * v.m[0][c] + d.y * v.m[1][c] + d.z * v.m[2][c]);
      float length = sqrtf(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      for (int c = 0; c < 3 && length > 0.0f; c++) p[c] /= length;
    }
    colour4(light.Diffuse, lights.diffuse[n]);
    colour4(light.Specular, lights.specular[n]);
    colour4(light.Ambient, lights.ambient[n]);
    float* a = lights.attenuation[n];
    a[0] = light.Attenuation0;
    a[1] = light.Attenuation1;
    a[2] = light.Attenuation2;
    a[3] = light.Range;
  }
  gl->lighting_serial++;
}

// Shader constants go up whole when they changed since the program last saw them: 96 registers
// are one call, cheaper than tracking ranges per program.
void upload_shader_constants(const D3D9Device* device, GLProgram* p) {
  if (p->key.vertex_shader && p->vs_constants_serial != device->vs_constants_serial + 1) {
    glUniform4fv(p->vs_constants, D3D9_VS_CONSTANT_COUNT, &device->vs_constants[0][0]);
    p->vs_constants_serial = device->vs_constants_serial + 1;
  }
  if (p->key.pixel_shader && p->ps_constants_serial != device->ps_constants_serial + 1) {
    glUniform4fv(p->ps_constants, D3D9_PS_CONSTANT_COUNT, &device->ps_constants[0][0]);
    p->ps_constants_serial = device->ps_constants_serial + 1;
  }
}

void upload_uniforms(GLDevice* gl, GLProgram* p, const D3D9DeviceState& s) {
  if (p->transforms_serial != gl->transforms_serial) {
    glUniformMatrix4fv(p->world_view_projection, 1, GL_FALSE, gl->world_view_projection);
    // Unlit programs have no use for the view-space matrices.
    if (p->world_view >= 0) glUniformMatrix4fv(p->world_view, 1, GL_FALSE, gl->world_view);
    if (p->normal_matrix >= 0) glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, gl->normal_matrix);
    p->transforms_serial = gl->transforms_serial;
  }
  if (p->viewport_serial != gl->viewport_serial) {
    glUniform4fv(p->screen, 1, gl->screen);
    glUniform2fv(p->pixel_offset, 1, gl->pixel_offset);
    p->viewport_serial = gl->viewport_serial;
  }
  if (p->alpha_serial != gl->alpha_serial) {
    glUniform1f(p->alpha_reference, gl->alpha_reference);
    p->alpha_serial = gl->alpha_serial;
  }
  if (!p->key.lighting) return;
  if (p->lighting_serial != gl->lighting_serial) {
    const GLLights& l = gl->lights;
    int n = l.count;
    if (n > 0) {
      glUniform3fv(p->light_position, n, &l.position[0][0]);
      glUniform4fv(p->light_diffuse, n, &l.diffuse[0][0]);
      glUniform4fv(p->light_specular, n, &l.specular[0][0]);
      glUniform4fv(p->light_ambient, n, &l.ambient[0][0]);
      glUniform4fv(p->light_attenuation, n, &l.attenuation[0][0]);
    }
    p->lighting_serial = gl->lighting_serial;
  }
  if (p->material_serial != gl->material_serial) {
    float c[4];
    colour4(s.material.Diffuse, c);
    glUniform4fv(p->material_diffuse, 1, c);
    colour4(s.material.Ambient, c);
    glUniform4fv(p->material_ambient, 1, c);
    colour4(s.material.Specular, c);
    glUniform4fv(p->material_specular, 1, c);
    colour4(s.material.Emissive, c);
    glUniform4fv(p->material_emissive, 1, c);
    glUniform1f(p->material_power, s.material.Power);
    DWORD ambient = s.render_states[D3DRS_AMBIENT];
    float g[4] = {((ambient >> 16) & 0xFF) / 255.0f, ((ambient >> 8) & 0xFF) / 255.0f,
                  (ambient & 0xFF) / 255.0f, (ambient >> 24) / 255.0f};
    glUniform4fv(p->global_ambient, 1, g);
    p->material_serial = gl->material_serial;
  }
}

// ---- Vertex input -------------------------------------------------------------------------------
void point_attributes(GLDevice* gl, GLuint buffer, DWORD fvf, UINT stride, size_t offset) {
  if (gl->layout_buffer == buffer && gl->layout_fvf == fvf && gl->layout_stride == stride &&
      gl->layout_offset == offset)
    return;
  gl_bind_array_buffer(gl->state, buffer);
  GLsizei s = static_cast<GLsizei>(stride);
  size_t at = offset;
  auto pointer = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
  bool rhw = (fvf & D3DFVF_XYZRHW) != 0;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, s, pointer(at));
  at += rhw ? 16 : 12;
  if (fvf & D3DFVF_NORMAL) {
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, s, pointer(at));
    at += 12;
  } else {
    glDisableVertexAttribArray(1);
  }
  if (fvf & D3DFVF_DIFFUSE) {
    // D3DCOLOR bytes are B, G, R, A: GL_BGRA reads them as red, green, blue, alpha.
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, pointer(at));
    at += 4;
  } else {
    glDisableVertexAttribArray(2);
  }
  UINT sets = d3d9_fvf_texture_sets(fvf);
  for (UINT i = 0; i < D3D9_STAGE_COUNT; i++) {
    if (i < sets) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 2, GL_FLOAT, GL_FALSE, s, pointer(at));
      at += 8;
    } else {
      glDisableVertexAttribArray(3 + i);
    }
  }
  gl->layout_buffer = buffer;
  gl->layout_fvf = fvf;
  gl->layout_stride = stride;
  gl->layout_offset = offset;
}

// Copies user vertices into the stream buffer at a multiple of their stride, so that the same
// attribute pointers serve every draw of that stride; returns the first vertex.
GLint stream_user_vertices(GLDevice* gl, const void* data, size_t bytes, UINT stride) {
  gl_bind_array_buffer(gl->state, gl->stream_buffer);
  size_t at = (gl->stream_offset + stride - 1) / stride * stride;
  if (at + bytes > gl->stream_size) {
    if (bytes > gl->stream_size) {
      gl->stream_size = bytes * 2;
      gl->layout_buffer = 0;
    }
    // New storage: draws still reading the old one are not waited for.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl->stream_size), nullptr,
                 GL_STREAM_DRAW);
    at = 0;
  }
  void* target =
      glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes),
                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (target) {
    memcpy(target, data, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  gl->stream_offset = at + bytes;
  return static_cast<GLint>(at / stride);
}

bool bind_program(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  const uint32_t key_states = D3D9_DIRTY_FVF | D3D9_DIRTY_RENDER_STATES | D3D9_DIRTY_STAGES |
                              D3D9_DIRTY_LIGHTING | D3D9_DIRTY_TEXTURES | D3D9_DIRTY_SHADERS;
  if ((device->dirty & key_states) || !gl->key_valid) {
    gl_build_program_key(device, &gl->key);
    gl->key_valid = true;
    gl->key_bound = false;
  }
  if (gl->key_bound) return true;
  if (gl->program && memcmp(&gl->program->key, &gl->key, sizeof(gl->key)) == 0) {
    gl->key_bound = true;
    return true;
  }
  GLProgram* program = gl_find_program(device, gl->key);
  device->programs_compiled = static_cast<uint64_t>(gl->programs_compiled);
  if (!program) return false;
  if (program != gl->program) {
    glUseProgram(program->program);
    gl->program = program;
  }
  gl->key_bound = true;
  return true;
}

// Brings every GL state the device changed up to date.
void apply_changes(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  uint32_t dirty = device->dirty;
  if (dirty & D3D9_DIRTY_TARGET) gl_apply_target(device);
  if (dirty & (D3D9_DIRTY_TARGET | D3D9_DIRTY_VIEWPORT)) gl_apply_viewport(device);
  if (dirty & (D3D9_DIRTY_TARGET | D3D9_DIRTY_RENDER_STATES)) gl_apply_render_states(device);
  if (dirty & D3D9_DIRTY_SAMPLERS) gl_apply_samplers(device);
  if (dirty & D3D9_DIRTY_TEXTURES) gl_apply_textures(device);
  if (dirty & D3D9_DIRTY_TRANSFORMS) derive_transforms(device);
  if (dirty & D3D9_DIRTY_LIGHTING) derive_lights(device);
  if (dirty & D3D9_DIRTY_MATERIAL) gl->material_serial++;
}

// The vertices a draw takes from memory: a draw from user memory's own, or those of a small
// buffer that has no GL buffer. `span` is what they take in the stream, whole strides.
struct Streamed {
  const uint8_t* data;  // null when the draw reads a GL buffer
  size_t bytes, span;
  UINT stride;
};

Streamed streamed_vertices(const D3D9DeviceState& s, const D3D9Draw& draw) {
  if (draw.user_vertices) {
    size_t bytes = static_cast<size_t>(draw.vertex_count) * draw.user_stride;
    return {static_cast<const uint8_t*>(draw.user_vertices), bytes, bytes, draw.user_stride};
  }
  const D3D9VertexBuffer* vertices = d3d9_vertex_buffer(s.stream_buffer);
  if (vertices->gl_name) return {nullptr, 0, 0, 0};
  const UINT stride = s.stream_stride;
  if (draw.indexed) {
    // Indices may reach any vertex after the stream offset: all of them go, where they were.
    size_t bytes = vertices->length - s.stream_offset;
    return {vertices->data + s.stream_offset, bytes, bytes, stride};
  }
  // The drawn vertices alone; the last may end before a whole stride, at the buffer's end.
  size_t at = s.stream_offset + static_cast<size_t>(draw.start) * stride;
  size_t span = static_cast<size_t>(draw.vertex_count) * stride;
  size_t bytes = span < vertices->length - at ? span : vertices->length - at;
  return {vertices->data + at, bytes, span, stride};
}

// A gathered draw may follow the batch when nothing it is drawn with changed since: no state but
// the stream source (which draws from memory do not read), the same stride and shader constants,
// and room left.
bool joins_batch(const GLBatch& batch, const D3D9Device* device, const Streamed& streamed) {
  return batch.count > 0 && (device->dirty & ~D3D9_DIRTY_INPUT) == 0 &&
         batch.stride == streamed.stride &&
         batch.vs_constants_serial == device->vs_constants_serial &&
         batch.ps_constants_serial == device->ps_constants_serial &&
         batch.bytes + streamed.span <= GL_BATCH_BYTES;
}

void gather(GLBatch& batch, const Streamed& streamed, UINT vertex_count) {
  memcpy(batch.vertices + batch.bytes, streamed.data, streamed.bytes);
  batch.bytes += streamed.span;
  batch.count += static_cast<GLsizei>(vertex_count);
}

}  // namespace

void gl_forget_layout(GLDevice* gl) {
  gl->layout_buffer = 0;
  gl->layout_fvf = 0;
  gl->layout_indices = ~0u;
  gl->key_valid = false;
  gl->key_bound = false;
  // A deleted texture or buffer is unbound by GL, and its name may come back for another.
  memset(gl->state.texture, 0xFF, sizeof(gl->state.texture));
  gl->state.array_buffer = ~0u;
  if (gl->transforms_serial == 0) {
    gl->transforms_serial = gl->lighting_serial = gl->material_serial = 1;
    gl->viewport_serial = gl->alpha_serial = 1;
  }
}

void gl_flush_draws(GLDevice* gl) {
  GLBatch& batch = gl->batch;
  if (batch.count == 0) return;
  GLint first = stream_user_vertices(gl, batch.vertices, batch.bytes, batch.stride);
  point_attributes(gl, gl->stream_buffer, batch.fvf, batch.stride, 0);
  glDrawArrays(GL_TRIANGLES, first, batch.count);
  batch.count = 0;
  batch.bytes = 0;
}

void gl_draw(D3D9Device* device, const D3D9Draw& draw) {
  GLDevice* gl = gl_device(device);
  const D3D9DeviceState& s = device->state;
  const Streamed streamed = streamed_vertices(s, draw);
  const bool gathered = streamed.data && !draw.indexed && draw.type == D3DPT_TRIANGLELIST &&
                        streamed.span <= GL_BATCH_BYTES;
  if (gathered && joins_batch(gl->batch, device, streamed)) {
    gather(gl->batch, streamed, draw.vertex_count);
    return;
  }
  gl_flush_draws(gl);  // with the GL state its draws were made in
  apply_changes(device);
  bool ready = bind_program(device);
  device->dirty = 0;
  if (!ready) return;
  upload_uniforms(gl, gl->program, s);
  upload_shader_constants(device, gl->program);
  if (gathered) {
    GLBatch& batch = gl->batch;
    batch.fvf = s.fvf;
    batch.stride = streamed.stride;
    batch.vs_constants_serial = device->vs_constants_serial;
    batch.ps_constants_serial = device->ps_constants_serial;
    gather(batch, streamed, draw.vertex_count);
    return;
  }
  GLenum mode = primitive_mode(draw.type);
  GLsizei count = static_cast<GLsizei>(draw.vertex_count);
  GLint first = 0;
  if (streamed.data) {
    first = stream_user_vertices(gl, streamed.data, streamed.bytes, streamed.stride);
    point_attributes(gl, gl->stream_buffer, s.fvf, streamed.stride, 0);
  } else {
    point_attributes(gl, d3d9_vertex_buffer(s.stream_buffer)->gl_name, s.fvf, s.stream_stride,
                     s.stream_offset);
  }
  if (!draw.indexed) {
    first += static_cast<GLint>(streamed.data ? 0 : draw.start);
    if (!gl_draw_parted(device, draw, mode, first)) glDrawArrays(mode, first, count);
    return;
  }
  GLuint indices = d3d9_index_buffer(s.indices)->gl_name;
  if (gl->layout_indices != indices) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    gl->layout_indices = indices;
  }
  glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<size_t>(draw.start) * 4),
                           first + draw.base_vertex);
}

// Clears the viewport of the current target, whatever the write masks the states set.
void gl_clear(D3D9Device* device, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  GLDevice* gl = gl_device(device);
  if (device->dirty & D3D9_DIRTY_TARGET) {
    gl_apply_target(device);
    device->dirty &= ~D3D9_DIRTY_TARGET;
    device->dirty |= D3D9_DIRTY_RENDER_STATES | D3D9_DIRTY_VIEWPORT;
  }
  if (device->dirty & D3D9_DIRTY_VIEWPORT) {
    gl_apply_viewport(device);
    device->dirty &= ~D3D9_DIRTY_VIEWPORT;
  }
  const D3DVIEWPORT9& v = device->state.viewport;
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
            static_cast<GLsizei>(v.Height));
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    gl_set_alpha_writes(gl->state, true);
    float alpha = gl->target_is_x8 ? 1.0f : (colour >> 24) / 255.0f;
    glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                 (colour & 0xFF) / 255.0f, alpha);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    gl_set_depth_mask(gl->state, true);
    glClearDepth(z);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    gl_set_stencil_write_mask(gl->state, 0xFFu);
    glClearStencil(static_cast<GLint>(stencil & 0xFFu));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  glClear(bits);
  glDisable(GL_SCISSOR_TEST);
  device->dirty |= D3D9_DIRTY_RENDER_STATES;  // the masks go back to what the states say
}
