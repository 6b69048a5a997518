// The device's fixed state as OpenGL state: render states, the viewport, samplers and the textures
// of the stages. What the backend last gave GL is kept, so that a draw after a state change sends
// only the GL calls whose values differ: a software rasteriser takes every changed state as a new
// rasterisation state, which costs it memory and time even when the value is the same.
#include <cstring>

#include "platform/d3d9/gl/internal/gl_backend.h"

namespace {

// Half a pixel, less a little, so that edges on integer coordinates (Direct3D's pixel centres)
// resolve as Direct3D's top-left rule does whatever rule the GL rasteriser applies to ties. The
// viewport's origin carries it where GL takes a fractional one; elsewhere the vertex stage moves
// every vertex by it, which pushes vertices on the right and bottom edges out of the clip volume
// and makes the rasteriser clip whatever touches those edges.
constexpr float PIXEL_OFFSET = 0.5f - 1.0f / 128.0f;

const GLenum CAPABILITIES[GL_CAPABILITY_COUNT] = {
    GL_DEPTH_TEST,          GL_CULL_FACE,           GL_BLEND,  GL_STENCIL_TEST,
    GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_DITHER,
};

GLenum compare_function(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum blend_factor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum stencil_op(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

float float_bits(DWORD value) {
  float f;
  memcpy(&f, &value, sizeof(f));
  return f;
}

void set_enabled(GLStateCache& cache, GLCapability capability, bool on) {
  const uint8_t value = on ? 1 : 0;
  if (cache.enabled[capability] == value) return;
  cache.enabled[capability] = value;
  if (on)
    glEnable(CAPABILITIES[capability]);
  else
    glDisable(CAPABILITIES[capability]);
}

// ---- Render states ------------------------------------------------------------------------------
// With the front face counter-clockwise in window coordinates, and rows stored top first,
// GL's front faces are the faces Direct3D sees clockwise.
void apply_cull(GLStateCache& cache, DWORD mode) {
  bool on = mode == D3DCULL_CW || mode == D3DCULL_CCW;
  set_enabled(cache, GL_CAPABILITY_CULL_FACE, on);
  GLenum face = mode == D3DCULL_CW ? GL_FRONT : GL_BACK;
  if (on && cache.cull_face != face) {
    glCullFace(face);
    cache.cull_face = face;
  }
}

void apply_blend(GLStateCache& cache, const DWORD* rs) {
  bool on = rs[D3DRS_ALPHABLENDENABLE] != 0;
  set_enabled(cache, GL_CAPABILITY_BLEND, on);
  GLenum source = blend_factor(rs[D3DRS_SRCBLEND]), destination = blend_factor(rs[D3DRS_DESTBLEND]);
  if (on && (cache.blend_source != source || cache.blend_destination != destination)) {
    glBlendFunc(source, destination);
    cache.blend_source = source;
    cache.blend_destination = destination;
  }
}

// One face's stencil function and operations (0 front, 1 back).
void apply_stencil_face(GLStateCache& cache, int face, DWORD func, GLint ref, GLuint mask,
                        const GLenum ops[3]) {
  const GLenum gl_face = face == 0 ? GL_FRONT : GL_BACK;
  const GLenum gl_func = compare_function(func);
  if (cache.stencil_func[face] != gl_func || cache.stencil_ref[face] != ref ||
      cache.stencil_mask[face] != mask) {
    glStencilFuncSeparate(gl_face, gl_func, ref, mask);
    cache.stencil_func[face] = gl_func;
    cache.stencil_ref[face] = ref;
    cache.stencil_mask[face] = mask;
  }
  if (memcmp(cache.stencil_ops[face], ops, sizeof(cache.stencil_ops[face])) != 0) {
    glStencilOpSeparate(gl_face, ops[0], ops[1], ops[2]);
    memcpy(cache.stencil_ops[face], ops, sizeof(cache.stencil_ops[face]));
  }
}

void apply_stencil(GLStateCache& cache, const DWORD* rs, bool has_stencil) {
  bool on = has_stencil && rs[D3DRS_STENCILENABLE];
  set_enabled(cache, GL_CAPABILITY_STENCIL_TEST, on);
  if (!on) return;  // the functions and masks wait until the test is on again
  GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFFu);
  GLuint mask = rs[D3DRS_STENCILMASK];
  bool two_sided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
  const GLenum front[3] = {stencil_op(rs[D3DRS_STENCILFAIL]), stencil_op(rs[D3DRS_STENCILZFAIL]),
                           stencil_op(rs[D3DRS_STENCILPASS])};
  apply_stencil_face(cache, 0, rs[D3DRS_STENCILFUNC], ref, mask, front);
  DWORD func = two_sided ? rs[D3DRS_CCW_STENCILFUNC] : rs[D3DRS_STENCILFUNC];
  const GLenum back[3] = {
      stencil_op(two_sided ? rs[D3DRS_CCW_STENCILFAIL] : rs[D3DRS_STENCILFAIL]),
      stencil_op(two_sided ? rs[D3DRS_CCW_STENCILZFAIL] : rs[D3DRS_STENCILZFAIL]),
      stencil_op(two_sided ? rs[D3DRS_CCW_STENCILPASS] : rs[D3DRS_STENCILPASS])};
  apply_stencil_face(cache, 1, func, ref, mask, back);
  gl_set_stencil_write_mask(cache, rs[D3DRS_STENCILWRITEMASK]);
}

void apply_depth_bias(GLStateCache& cache, const DWORD* rs, bool depth16) {
  float bias = float_bits(rs[D3DRS_DEPTHBIAS]);
  float slope = float_bits(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  bool on = bias != 0.0f || slope != 0.0f;
  set_enabled(cache, GL_CAPABILITY_POLYGON_OFFSET_FILL, on);
  set_enabled(cache, GL_CAPABILITY_POLYGON_OFFSET_LINE, on);
  // Direct3D's bias is in depth units; GL's in steps of the depth buffer.
  float units = bias * (depth16 ? 65536.0f : 16777216.0f);
  if (on && (cache.offset_factor != slope || cache.offset_units != units)) {
    glPolygonOffset(slope, units);
    cache.offset_factor = slope;
    cache.offset_units = units;
  }
}

void apply_depth(GLStateCache& cache, const DWORD* rs, bool has_depth) {
  bool depth = has_depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  set_enabled(cache, GL_CAPABILITY_DEPTH_TEST, depth);
  GLenum func = compare_function(rs[D3DRS_ZFUNC]);
  if (depth && cache.depth_func != func) {
    glDepthFunc(func);
    cache.depth_func = func;
  }
  gl_set_depth_mask(cache, depth && rs[D3DRS_ZWRITEENABLE]);
}

}  // namespace

void gl_forget_state(GLStateCache& cache) { memset(&cache, 0xFF, sizeof(cache)); }

void gl_set_depth_mask(GLStateCache& cache, bool on) {
  const GLboolean value = on ? GL_TRUE : GL_FALSE;
  if (cache.depth_mask == value) return;
  glDepthMask(value);
  cache.depth_mask = value;
}

void gl_set_stencil_write_mask(GLStateCache& cache, GLuint mask) {
  if (cache.stencil_write_mask == mask) return;
  glStencilMask(mask);
  cache.stencil_write_mask = mask;
}

void gl_set_alpha_writes(GLStateCache& cache, bool on) {
  const GLboolean value = on ? GL_TRUE : GL_FALSE;
  if (cache.colour_mask_alpha == value) return;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, value);
  cache.colour_mask_alpha = value;
}

void gl_bind_array_buffer(GLStateCache& cache, GLuint buffer) {
  if (cache.array_buffer == buffer) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  cache.array_buffer = buffer;
}

void gl_apply_render_states(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  GLStateCache& cache = gl->state;
  const DWORD* rs = device->state.render_states;
  apply_depth(cache, rs, gl->target_has_depth);
  apply_cull(cache, rs[D3DRS_CULLMODE]);
  apply_blend(cache, rs);
  apply_stencil(cache, rs, gl->target_has_stencil);
  GLenum fill = rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
  if (cache.polygon_mode != fill) {
    glPolygonMode(GL_FRONT_AND_BACK, fill);
    cache.polygon_mode = fill;
  }
  const D3D9Surface* depth_surface = d3d9_surface(device->state.depth_stencil);
  apply_depth_bias(cache, rs, depth_surface && depth_surface->format == D3DFMT_D16);
  set_enabled(cache, GL_CAPABILITY_DITHER, rs[D3DRS_DITHERENABLE] != 0);
  // X8 targets keep alpha at 1, as their missing alpha reads in blending.
  gl_set_alpha_writes(cache, !gl->target_is_x8);
  // Direct3D compares the 8-bit alpha with the reference.
  float reference = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFFu);
  if (gl->alpha_reference != reference) {
    gl->alpha_reference = reference;
    gl->alpha_serial++;
  }
}

void gl_apply_viewport(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  const D3DVIEWPORT9& v = device->state.viewport;
  const float x = static_cast<float>(v.X), y = static_cast<float>(v.Y);
  const float width = static_cast<float>(v.Width), height = static_cast<float>(v.Height);
  const float shift = gl->fractional_viewport ? 0.0f : PIXEL_OFFSET;
  if (gl->fractional_viewport)
    glViewportIndexedf(0, x + PIXEL_OFFSET, y + PIXEL_OFFSET, width, height);
  else
    glViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
               static_cast<GLsizei>(v.Height));
  glDepthRange(v.MinZ, v.MaxZ);
  gl->screen[0] = 2.0f / width;
  gl->screen[1] = 2.0f / height;
  gl->screen[2] = x - shift;
  gl->screen[3] = y - shift;
  gl->pixel_offset[0] = shift * gl->screen[0];
  gl->pixel_offset[1] = shift * gl->screen[1];
  gl->viewport_serial++;
}

void gl_apply_samplers(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  for (int i = 0; i < GL_MAX_STAGES; i++) {
    const DWORD* ss = device->state.sampler_states[i];
    bool linear_min = ss[D3DSAMP_MINFILTER] == D3DTEXF_LINEAR;
    GLenum min = linear_min ? GL_LINEAR : GL_NEAREST;
    if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
      min = linear_min ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_LINEAR)
      min = linear_min ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    GLenum mag = ss[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    GLint u = ss[D3DSAMP_ADDRESSU] == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    GLint v = ss[D3DSAMP_ADDRESSV] == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                             GL_TEXTURE_WRAP_T};
    const GLint values[4] = {static_cast<GLint>(min), static_cast<GLint>(mag), u, v};
    for (int k = 0; k < 4; k++) {
      if (gl->state.sampler[i][k] == values[k]) continue;
      glSamplerParameteri(gl->samplers[i], names[k], values[k]);
      gl->state.sampler[i][k] = values[k];
    }
  }
}

void gl_apply_textures(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  for (int i = 0; i < GL_MAX_STAGES; i++) {
    IDirect3DBaseTexture9* texture = device->state.textures[i];
    GLuint name = texture ? d3d9_texture(texture)->gl_name : gl->white_texture;
    if (gl->state.texture[i] == name) continue;
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, name);
    gl->state.texture[i] = name;
  }
}
