// OpenGL objects behind the Direct3D resources: textures in Direct3D's byte layouts (uploaded with
// the packed GL types that read those layouts as they are), renderbuffers for the back buffer and
// depth surfaces, buffers, a framebuffer per colour target; reading back and presenting.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/d3d9/gl/internal/gl_backend.h"

namespace {

constexpr size_t STREAM_BUFFER_SIZE = 4u << 20;
constexpr UINT ORPHAN_LIMIT = 64u << 10;  // smaller buffers get new storage on every upload
// Vertex buffers this small (the one-triangle face buffers, quads) get no GL buffer: a draw
// streams their bytes from the CPU copy, as a draw from user memory does, instead of each Unlock
// giving the GL buffer new storage that the rasteriser allocates and frees again.
constexpr UINT STREAMED_VERTEX_LIMIT = 4u << 10;

struct GLPixelFormat {
  GLenum format, type;
  bool opaque;  // X formats: alpha reads as 1
};

GLPixelFormat pixel_format(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
    case D3DFMT_X8R8G8B8: return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true};
    case D3DFMT_R5G6B5: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true};
    case D3DFMT_X1R5G5B5: return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
    default: return {GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};  // A4R4G4B4
  }
}

GLenum depth_storage(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    default: return GL_DEPTH_COMPONENT24;
  }
}

void current_for(D3D9Object* object) { gl_make_current(gl_device(object->device)); }

// The gathered draws go first when GL is to see something after them.
void current_and_drawn(D3D9Object* object) {
  GLDevice* gl = gl_device(object->device);
  gl_make_current(gl);
  gl_flush_draws(gl);
}

void set_unpack(INT pitch, UINT bytes) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / static_cast<INT>(bytes));
}

bool create_texture(D3D9Texture* texture) {
  current_for(texture);
  GLPixelFormat pf = pixel_format(texture->format);
  UINT bytes = d3d9_format_bytes(texture->format);
  while (glGetError() != GL_NO_ERROR) {
  }
  glActiveTexture(GL_TEXTURE0 + GL_SCRATCH_UNIT);
  glGenTextures(1, &texture->gl_name);
  glBindTexture(GL_TEXTURE_2D, texture->gl_name);
  for (UINT i = 0; i < texture->levels; i++) {
    const D3D9TextureLevel& level = texture->level[i];
    set_unpack(level.pitch, bytes);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, level.width, level.height, 0,
                 pf.format, pf.type, level.pixels);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->levels - 1));
  if (pf.opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return glGetError() == GL_NO_ERROR;
}

void upload_texture(D3D9Texture* texture, UINT index, const RECT& rect) {
  current_and_drawn(texture);
  gl_note_texture_uploaded(gl_device(texture->device), texture);
  const D3D9TextureLevel& level = texture->level[index];
  GLPixelFormat pf = pixel_format(texture->format);
  UINT bytes = d3d9_format_bytes(texture->format);
  glActiveTexture(GL_TEXTURE0 + GL_SCRATCH_UNIT);
  glBindTexture(GL_TEXTURE_2D, texture->gl_name);
  set_unpack(level.pitch, bytes);
  const uint8_t* first =
      level.pixels + static_cast<size_t>(rect.top) * level.pitch + rect.left * bytes;
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pf.format, pf.type, first);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool create_surface(D3D9Surface* surface) {
  current_for(surface);
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenRenderbuffers(1, &surface->gl_name);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->gl_name);
  GLenum storage = surface->is_depth ? depth_storage(surface->format) : GL_RGBA8;
  glRenderbufferStorage(GL_RENDERBUFFER, storage, surface->width, surface->height);
  return glGetError() == GL_NO_ERROR;
}

bool create_buffer(D3D9Buffer* buffer) {
  if (buffer->kind == D3D9_KIND_VERTEX_BUFFER && buffer->length <= STREAMED_VERTEX_LIMIT)
    return true;
  current_for(buffer);
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenBuffers(1, &buffer->gl_name);
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->gl_name);
  glBufferData(GL_COPY_WRITE_BUFFER, buffer->length, buffer->data, GL_DYNAMIC_DRAW);
  return glGetError() == GL_NO_ERROR;
}

// Buffers up to ORPHAN_LIMIT are rewritten whole between draws: new storage each time lets the
// driver keep drawing from the old one instead of waiting for it.
void upload_buffer(D3D9Buffer* buffer, UINT begin, UINT end) {
  if (!buffer->gl_name) return;  // streamed at each draw
  current_for(buffer);
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->gl_name);
  if (buffer->length <= ORPHAN_LIMIT || (begin == 0 && end == buffer->length))
    glBufferData(GL_COPY_WRITE_BUFFER, buffer->length, buffer->data, GL_DYNAMIC_DRAW);
  else
    glBufferSubData(GL_COPY_WRITE_BUFFER, begin, end - begin, buffer->data + begin);
}

void delete_framebuffer(D3D9Surface* surface) {
  if (surface && surface->gl_framebuffer) {
    glDeleteFramebuffers(1, &surface->gl_framebuffer);
    surface->gl_framebuffer = 0;
  }
}

void destroy(D3D9Object* object) {
  GLDevice* gl = gl_device(object->device);
  current_and_drawn(object);
  switch (object->kind) {
    case D3D9_KIND_TEXTURE: {
      D3D9Texture* texture = static_cast<D3D9Texture*>(object);
      for (UINT i = 0; i < texture->levels; i++) delete_framebuffer(texture->level[i].surface);
      glDeleteTextures(1, &object->gl_name);
      if (gl->target_texture == texture) gl->target_texture = nullptr;
      gl_forget_texture(gl, texture);
      break;
    }
    case D3D9_KIND_SURFACE:
      delete_framebuffer(static_cast<D3D9Surface*>(object));
      glDeleteRenderbuffers(1, &object->gl_name);
      break;
    default: glDeleteBuffers(1, &object->gl_name); break;
  }
  object->gl_name = 0;
  gl_forget_layout(gl);
  object->device->dirty |= D3D9_DIRTY_TARGET | D3D9_DIRTY_TEXTURES | D3D9_DIRTY_INPUT;
}

void attach_colour(D3D9Surface* surface) {
  if (surface->container)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           surface->container->gl_name, static_cast<GLint>(surface->level));
  else
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              surface->gl_name);
}

void attach_depth(D3D9Surface* depth) {
  GLuint name = depth ? depth->gl_name : 0;
  bool stencil = depth && depth->format == D3DFMT_D24S8;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, name);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            stencil ? name : 0);
}

// The framebuffer drawing into a colour surface, made on first use.
GLuint surface_framebuffer(D3D9Surface* surface) {
  if (!surface->gl_framebuffer) {
    glGenFramebuffers(1, &surface->gl_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->gl_framebuffer);
    attach_colour(surface);
    surface->gl_attached_depth = 0;
  }
  return surface->gl_framebuffer;
}

void bind_surface_framebuffer(D3D9Surface* surface, D3D9Surface* depth) {
  glBindFramebuffer(GL_FRAMEBUFFER, surface_framebuffer(surface));
  uint64_t serial = depth ? depth->serial : 0;
  if (surface->gl_attached_depth != serial) {
    attach_depth(depth);
    surface->gl_attached_depth = serial;
  }
}

// Only the locked rectangle: a lock of one pixel, as a wait for the device, costs no more than that
// pixel's copy.
void read_back(D3D9Surface* surface, const RECT& area) {
  D3D9Device* device = surface->device;
  current_and_drawn(surface);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, surface_framebuffer(surface));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, surface->pitch / 4);
  glReadPixels(area.left, area.top, area.right - area.left, area.bottom - area.top, GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV,
               surface->pixels + static_cast<size_t>(area.top) * surface->pitch + area.left * 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  device->dirty |= D3D9_DIRTY_TARGET;
}

HRESULT present(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  gl_make_current(gl);
  gl_flush_draws(gl);
  if (gl->context_kind != GL_CONTEXT_SDL) {
    glFlush();
    return D3D_OK;
  }
  // The back buffer holds the top row first; the window wants the bottom row first.
  D3D9Surface* back = device->back_buffer;
  int width = 0, height = 0;
  gl_window_size(gl, &width, &height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, surface_framebuffer(back));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, back->width, back->height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  gl_swap_window(gl, device->parameters.PresentationInterval);
  device->dirty |= D3D9_DIRTY_TARGET;
  return D3D_OK;
}

// The device's objects on its open context; when they cannot be made, the context and the record
// go too, for a device that fails to open is deleted without being closed.
bool open_device_on(D3D9Device* device, GLDevice* gl) {
  device->backend_data = gl;
  if (gl_open_device(device)) return true;
  gl_close_context(gl);
  delete gl;
  device->backend_data = nullptr;
  return false;
}

bool open_headless(D3D9Device* device) {
  GLDevice* gl = new (std::nothrow) GLDevice();
  if (!gl) return false;
  if (!gl_open_headless_context(gl)) {
    delete gl;
    return false;
  }
  return open_device_on(device, gl);
}

bool open_window(D3D9Device* device) {
  GLDevice* gl = new (std::nothrow) GLDevice();
  if (!gl) return false;
  if (!gl_open_window_context(gl, device->parameters.hDeviceWindow)) {
    delete gl;
    return false;
  }
  return open_device_on(device, gl);
}

void close(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  if (!gl) return;
  gl_close_device(device);
  gl_close_context(gl);
  delete gl;
  device->backend_data = nullptr;
}

}  // namespace

// Objects every draw relies on: the vertex array, the stream buffer, the white texture and one
// sampler object per stage.
bool gl_open_device(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  gl_make_current(gl);
  gl->batch.vertices = static_cast<uint8_t*>(calloc(GL_BATCH_BYTES, 1));
  if (!gl->batch.vertices) return false;
  glGenVertexArrays(1, &gl->vertex_array);
  glBindVertexArray(gl->vertex_array);
  glGenBuffers(1, &gl->stream_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, gl->stream_buffer);
  gl->stream_size = STREAM_BUFFER_SIZE;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl->stream_size), nullptr, GL_STREAM_DRAW);
  const uint32_t white = 0xFFFFFFFFu;
  glActiveTexture(GL_TEXTURE0 + GL_SCRATCH_UNIT);
  glGenTextures(1, &gl->white_texture);
  glBindTexture(GL_TEXTURE_2D, gl->white_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenSamplers(GL_MAX_STAGES, gl->samplers);
  for (int i = 0; i < GL_MAX_STAGES; i++) glBindSampler(i, gl->samplers[i]);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex
  gl->fractional_viewport =
      epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_viewport_array");
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  gl->binning_rasteriser = renderer && strstr(renderer, "llvmpipe") != nullptr;
  gl->target_texture = nullptr;
  gl_forget_state(gl->state);
  gl->alpha_reference = -1.0f;  // no reference yet: the first draw uploads one
  glFrontFace(GL_CCW);
  gl_forget_layout(gl);
  if (glGetError() != GL_NO_ERROR) {
    gl_close_device(device);
    return false;
  }
  return true;
}

void gl_close_device(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  gl_make_current(gl);
  gl->batch.count = 0;  // nothing reads the target any more
  free(gl->batch.vertices);
  gl->batch.vertices = nullptr;
  gl_free_programs(gl);
  gl_free_contents(gl);
  glDeleteSamplers(GL_MAX_STAGES, gl->samplers);
  glDeleteTextures(1, &gl->white_texture);
  glDeleteBuffers(1, &gl->stream_buffer);
  glDeleteVertexArrays(1, &gl->vertex_array);
}

// Binds the framebuffer of the current render target with the current depth surface. On a
// binning rasteriser, a render texture left behind is drawn to the end first: it is drawn to be
// sampled, and once it is done no later draw that samples it cuts the next target's binning
// (waiting for it any later does not help: the rasteriser lets it go only when the next target's
// binning begins). Its drawing is small beside a whole frame's.
void gl_apply_target(D3D9Device* device) {
  GLDevice* gl = gl_device(device);
  D3D9Surface* target = d3d9_surface(device->state.render_target);
  D3D9Surface* depth =
      device->state.depth_stencil ? d3d9_surface(device->state.depth_stencil) : nullptr;
  if (gl->binning_rasteriser && gl->target_texture && gl->target_texture != target->container)
    glFinish();
  gl->target_texture = target->container;
  if (target->container) gl_note_texture_drawn(gl, target->container);
  bind_surface_framebuffer(target, depth);
  gl->target_is_x8 = target->format == D3DFMT_X8R8G8B8;
  gl->target_has_depth = depth != nullptr;
  gl->target_has_stencil = depth && depth->format == D3DFMT_D24S8;
}

namespace {
void gl_clear_entry(D3D9Device* device, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  gl_make_current(gl_device(device));
  gl_flush_draws(gl_device(device));
  gl_clear(device, flags, colour, z, stencil);
}
void gl_draw_entry(D3D9Device* device, const D3D9Draw& draw) {
  gl_make_current(gl_device(device));
  gl_draw(device, draw);
}
}  // namespace

const D3D9Backend d3d9_gl_headless_backend = {
    D3D9_BACKEND_HEADLESS_GL,
    open_headless,
    close,
    create_texture,
    upload_texture,
    create_surface,
    create_buffer,
    upload_buffer,
    destroy,
    gl_clear_entry,
    gl_draw_entry,
    read_back,
    present,
};

const D3D9Backend d3d9_gl_window_backend = {
    D3D9_BACKEND_WINDOW_GL, open_window,   close,         create_texture, upload_texture,
    create_surface,         create_buffer, upload_buffer, destroy,        gl_clear_entry,
    gl_draw_entry,          read_back,     present,
};
