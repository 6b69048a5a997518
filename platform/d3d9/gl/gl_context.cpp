// OpenGL 3.3 core contexts: headless on Mesa's EGL surfaceless platform (no display needed, the
// back buffer is a framebuffer object), or on the SDL2 window behind the device's window handle.
// Each names the graphics card it runs on for the display adapter lookup.
#include <SDL2/SDL.h>
#include <epoxy/egl.h>

#include <cstdio>
#include <cstring>

#include "platform/d3d9/gl/internal/gl_backend.h"
#include "platform/diagnostics.h"
#include "platform/video/sdl/internal/sdl_window.h"
#include "platform/win32_system.h"

namespace {

// Opening a context records its kind and handles in the GLDevice, makes it current and reports its
// renderer; switching, closing, swapping and sizing then branch on that kind. Both open functions
// fill those fields only once a context exists, so a failed open leaves them as they were.
// Headless devices share this one display, which must be open before their contexts are made.
// `current` remembers the device bound last to spare needless switches, so code that changes the
// binding by other means has to reset it.
EGLDisplay egl_display = EGL_NO_DISPLAY;
GLDevice* current = nullptr;

// Matches whole names in a space-separated list: looking for "EGL_a" in "EGL_ab EGL_a" rejects the
// first hit, because 'b' follows it, and accepts the second. A null list, which eglQueryString
// returns on failure, counts as having no extensions.
bool has_extension(const char* list, const char* name) {
  if (!list) return false;
  size_t length = strlen(name);
  for (const char* at = strstr(list, name); at; at = strstr(at + 1, name))
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

// The surfaceless display stays initialised for the life of the process: devices come and go.
bool open_egl_display() {
  if (egl_display != EGL_NO_DISPLAY) return true;
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_extension(client, "EGL_MESA_platform_surfaceless")) {
    plat_printf("d3d9: EGL has no surfaceless platform");
    return false;
  }
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    plat_printf("d3d9: cannot initialise the EGL surfaceless display");
    return false;
  }
  // Stored only after initialisation succeeds, so a failed attempt leaves EGL_NO_DISPLAY and the
  // next call tries again.
  egl_display = display;
  return true;
}

// The troubleshooting page names the graphics card by what this backend can tell of it: the
// context's renderer or, before there is one, SDL's video driver.
void report_adapter(const char* name) {
  // A null or empty name keeps whichever name was reported before.
  if (name && name[0]) plat_set_display_adapter_name(name);
}

void report_renderer() { report_adapter(reinterpret_cast<const char*>(glGetString(GL_RENDERER))); }

// A card without OpenGL 3.3 core may still make an older context, which can name it; the probe
// leaves no context current.
void report_renderer_of_any_egl_context() {
  const EGLint attributes[] = {EGL_NONE};
  // With no version or profile in the attributes, EGL may return whatever version the driver has.
  // The API is still the one gl_open_headless_context bound.
  EGLContext probe = eglCreateContext(egl_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (probe == EGL_NO_CONTEXT) return;
  if (eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, probe)) report_renderer();
  eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(egl_display, probe);
  // The probe displaced any context bound before it, so the next gl_make_current must bind again.
  current = nullptr;
}

void report_renderer_of_any_window_context(SDL_Window* window) {
  // SDL keeps these attributes between calls; without the reset the probe would ask for 3.3 core
  // again and fail the same way.
  SDL_GL_ResetAttributes();
  SDL_GLContext probe = SDL_GL_CreateContext(window);
  if (!probe) return;
  // SDL_GL_CreateContext has already made the probe current, so the renderer can be read at once.
  report_renderer();
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(probe);
  current = nullptr;
}

}  // namespace

bool gl_open_headless_context(GLDevice* gl) {
  // EGL creates contexts for the API bound to the thread, which is OpenGL ES until told otherwise.
  if (!open_egl_display() || !eglBindAPI(EGL_OPENGL_API)) return false;
  const char* extensions = eglQueryString(egl_display, EGL_EXTENSIONS);
  if (!has_extension(extensions, "EGL_KHR_surfaceless_context") ||
      !has_extension(extensions, "EGL_KHR_no_config_context")) {
    plat_printf("d3d9: EGL cannot make a context without a surface");
    return false;
  }
  // Robust buffer access keeps a bad index from reading outside a vertex buffer.
  bool robust = has_extension(extensions, "EGL_EXT_create_context_robustness");
  // Without robustness the seventh entry is EGL_NONE, which ends the list there, and the EGL_TRUE
  // after it is not read.
  EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                         3,
                         EGL_CONTEXT_MINOR_VERSION,
                         3,
                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                         robust ? EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT : EGL_NONE,
                         EGL_TRUE,
                         EGL_NONE};
  EGLContext context = eglCreateContext(egl_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    plat_printf("d3d9: cannot create an OpenGL 3.3 core context (EGL error 0x%x)", eglGetError());
    report_renderer_of_any_egl_context();
    return false;
  }
  gl->context_kind = GL_CONTEXT_EGL;
  gl->egl_context = context;
  // Cleared so that gl_make_current cannot return early and leave the new context unbound.
  current = nullptr;
  gl_make_current(gl);
  report_renderer();
  return true;
}

bool gl_open_window_context(GLDevice* gl, HWND window) {
  SDL_Window* sdl_window = plat_sdl_window(window);
  if (!sdl_window) {
    plat_printf("d3d9: the device window has no SDL2 window");
    return false;
  }
  // Reported before the context is tried, so that a failure still leaves a name; a renderer
  // replaces it if one can be read.
  report_adapter(SDL_GetCurrentVideoDriver());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext context = SDL_GL_CreateContext(sdl_window);
  if (!context) {
    plat_printf("d3d9: cannot create an OpenGL 3.3 core context: %s", SDL_GetError());
    report_renderer_of_any_window_context(sdl_window);
    return false;
  }
  gl->context_kind = GL_CONTEXT_SDL;
  gl->sdl_window = sdl_window;
  gl->sdl_context = context;
  current = nullptr;
  gl_make_current(gl);
  report_renderer();
  return true;
}

void gl_make_current(GLDevice* gl) {
  if (current == gl) return;
  if (gl->context_kind == GL_CONTEXT_EGL)
    eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl->egl_context);
  else
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(gl->sdl_window), gl->sdl_context);
  current = gl;
}

void gl_close_context(GLDevice* gl) {
  if (gl->context_kind == GL_CONTEXT_EGL) {
    // A context that is still current is only marked for deletion, so it is unbound first.
    eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(egl_display, gl->egl_context);
    // This also returns the thread's bound API to its default, which is why each headless open
    // binds OpenGL again.
    eglReleaseThread();
  } else {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(gl->sdl_window), nullptr);
    SDL_GL_DeleteContext(gl->sdl_context);
  }
  if (current == gl) current = nullptr;
}

void gl_swap_window(GLDevice* gl, UINT presentation_interval) {
  if (gl->context_kind != GL_CONTEXT_SDL) return;
  int interval = 1;
  if (presentation_interval == D3DPRESENT_INTERVAL_IMMEDIATE)
    interval = 0;
  else if (presentation_interval == D3DPRESENT_INTERVAL_TWO)
    interval = 2;
  else if (presentation_interval == D3DPRESENT_INTERVAL_THREE)
    interval = 3;
  // The interval is set only when it differs. If the driver refuses 2 or 3, the swap falls back to
  // 1, and the next one tries the longer interval again.
  if (SDL_GL_GetSwapInterval() != interval && SDL_GL_SetSwapInterval(interval) != 0 && interval > 1)
    SDL_GL_SetSwapInterval(1);
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(gl->sdl_window));
}

// The size is in pixels, which can exceed the window's own units on a high-DPI display; a headless
// context gives 0 x 0.
void gl_window_size(GLDevice* gl, int* width, int* height) {
  *width = *height = 0;
  if (gl->context_kind == GL_CONTEXT_SDL)
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(gl->sdl_window), width, height);
}
