// The OpenGL set-up the drawing benchmarks share: the Direct3D layer's device on the headless
// OpenGL backend, presented and read back so that a frame is timed to its end; and the plain
// OpenGL side they are measured against, a 3.3 core context on Mesa's surfaceless EGL platform
// drawing into a framebuffer of its own, with its program, vertex attributes, streamed triangles
// and read-back.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"

// ---- The Direct3D layer's headless device -------------------------------------------------------

// A device with a lockable width x height back buffer and a D24X8 depth buffer, on the headless
// OpenGL backend. False when there is none; what was made is the caller's to release.
inline bool bench_open_headless_device(UINT width, UINT height, IDirect3D9** d3d,
                                       IDirect3DDevice9** device) {
  d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
  *d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!*d3d) return false;
  D3DPRESENT_PARAMETERS p = {};
  p.Windowed = TRUE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24X8;
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return SUCCEEDED((*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device));
}

// Presents the frame, then locks the whole back buffer for reading.
inline void bench_present_and_read_back(IDirect3DDevice9* device) {
  device->Present(nullptr, nullptr, nullptr, nullptr);
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DLOCKED_RECT locked;
  back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  benchmark::DoNotOptimize(static_cast<uint8_t*>(locked.pBits)[0]);
  back->UnlockRect();
  back->Release();
}

// ---- Plain OpenGL: the reference ----------------------------------------------------------------

// The pixel shader of the plain OpenGL sides: the texture modulated by the vertex colour.
inline const char* const BENCH_GL_TEXTURED_PIXEL = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() { o_colour = texture(u_texture, v_uv) * v_colour; })";

// The context, the one program and the target of a plain OpenGL side.
struct BenchGl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint program = 0, framebuffer = 0, colour = 0, depth = 0;
  GLsizei width = 0, height = 0;
  std::vector<uint8_t> pixels;  // the last frame read back, BGRA
};

// The context made current, the program of the two shader texts linked and in use, and a target
// of an RGBA8 colour buffer and a depth buffer of `depth_format` (the layer's depth surface:
// GL_DEPTH_COMPONENT24 or GL_DEPTH24_STENCIL8), depth tested less-or-equal as Direct3D's default.
// False without a context; a GL error is left for the caller's own check.
inline bool bench_gl_open(BenchGl& gl, GLsizei width, GLsizei height, GLenum depth_format,
                          const char* vertex_text, const char* pixel_text) {
  gl.display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (gl.display == EGL_NO_DISPLAY || !eglInitialize(gl.display, nullptr, nullptr)) return false;
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  gl.context = eglCreateContext(gl.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (gl.context == EGL_NO_CONTEXT) return false;
  eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.context);
  gl.program = glCreateProgram();
  for (auto [type, source] :
       {std::pair{GL_VERTEX_SHADER, vertex_text}, std::pair{GL_FRAGMENT_SHADER, pixel_text}}) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(gl.program, shader);
    glDeleteShader(shader);
  }
  glLinkProgram(gl.program);
  glUseProgram(gl.program);
  glGenRenderbuffers(1, &gl.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, gl.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &gl.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, gl.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, depth_format, width, height);
  glGenFramebuffers(1, &gl.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.colour);
  const GLenum depth_attachment =
      depth_format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth_attachment, GL_RENDERBUFFER, gl.depth);
  glViewport(0, 0, width, height);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  gl.width = width;
  gl.height = height;
  gl.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  return true;
}

// Deletes the program and the target and ends the context; the bench deletes its own objects
// before, while the context is still current.
inline void bench_gl_close(BenchGl& gl) {
  if (gl.context == EGL_NO_CONTEXT) return;
  glDeleteFramebuffers(1, &gl.framebuffer);
  glDeleteRenderbuffers(1, &gl.colour);
  glDeleteRenderbuffers(1, &gl.depth);
  glDeleteProgram(gl.program);
  eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(gl.display, gl.context);
  gl.context = EGL_NO_CONTEXT;
}

// The bound array buffer read as the layer's vertex formats lay their fields out: a position of
// `position_floats` floats (location 0), a BGRA colour (2) and, with `uv`, two texture
// coordinates (3).
inline void bench_gl_attributes(GLsizei stride, GLint position_floats, bool uv) {
  const uintptr_t colour_at = 4u * static_cast<uintptr_t>(position_floats);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, position_floats, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(colour_at));
  if (uv) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(colour_at + 4));
  }
}

// A ring of streamed vertices, the way the layer streams what is drawn from memory.
struct BenchGlStream {
  GLuint buffer = 0;
  size_t size = 0, offset = 0;
};

// Made, and bound as the array buffer.
inline void bench_gl_stream_open(BenchGlStream& stream, size_t size) {
  stream.size = size;
  glGenBuffers(1, &stream.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, stream.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
}

// One triangle's three vertices (`bytes` in all) into the stream, which is the bound array buffer,
// written unsynchronised with a fresh store when the ring is full, and drawn.
inline void bench_gl_stream_triangle(BenchGlStream& stream, const void* vertices, size_t bytes) {
  if (stream.offset + bytes > stream.size / bytes * bytes) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.size), nullptr, GL_STREAM_DRAW);
    stream.offset = 0;
  }
  void* target = glMapBufferRange(
      GL_ARRAY_BUFFER, static_cast<GLintptr>(stream.offset), static_cast<GLsizeiptr>(bytes),
      GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  std::memcpy(target, vertices, bytes);
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(stream.offset / (bytes / 3)), 3);
  stream.offset += bytes;
}

// Reads the whole target back into gl.pixels.
inline void bench_gl_read_back(BenchGl& gl) {
  glReadPixels(0, 0, gl.width, gl.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, gl.pixels.data());
  benchmark::DoNotOptimize(gl.pixels[0]);
}
