// The windowed OpenGL context on a real X server (a private Xvfb): a device on the SDL2 window
// takes the window's size, and Present shows the back buffer the right way up in the window.
// Each OpenGL device names its renderer as the display adapter.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros named None and Bool.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"
#include "platform/video/sdl/internal/sdl_window.h"
#include "platform/win32_system.h"
#include "platform/win32_window.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb.h"

namespace {

struct SpriteVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};

// Mesa unloads its GL driver when SDL closes the X display, and the few allocations the driver
// keeps for the life of the process then look leaked to the sanitizer: keep the driver loaded.
void keep_gl_driver_loaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && strstr(info->dlpi_name, "_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// The colour X shows at a point of the window, as 0xRRGGBB.
unsigned long window_pixel(SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return ~0ul;
  XImage* image =
      XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
  XDestroyImage(image);
  return pixel;
}

// The adapter name as the game looks it up: through User32.DLL at run time.
std::string adapter_name() {
  DISPLAY_DEVICEA device = {};
  device.cb = sizeof device;
  HMODULE library = LoadLibraryA("User32.DLL");
  auto enumerate =
      reinterpret_cast<PFN_EnumDisplayDevicesA>(GetProcAddress(library, "EnumDisplayDevicesA"));
  const BOOL found = enumerate && enumerate(nullptr, 0, &device, 0);
  FreeLibrary(library);
  return found ? device.DeviceString : "";
}

IDirect3DDevice9* make_device(IDirect3D9* d3d, HWND window) {
  D3DPRESENT_PARAMETERS p = {};
  p.Windowed = TRUE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.BackBufferWidth = window ? 0 : 64;
  p.BackBufferHeight = window ? 0 : 64;
  p.hDeviceWindow = window;
  IDirect3DDevice9* device = nullptr;
  d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
  return device;
}

// A window as large as the private X server's desktop, on SDL's X11 driver.
HWND open_x_window() {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  return test_window_open(PLAT_WINDOW_SDL, "APP", 320, 240);
}

TEST(D3D9WindowTest, EachOpenGLDeviceNamesItsRendererAsTheDisplayAdapter) {
  TestXServer server(320, 240);
  TEST_NEED_X_SERVER(server);
  HWND window = open_x_window();
  ASSERT_NE(window, nullptr);
  for (D3D9BackendKind backend : {D3D9_BACKEND_WINDOW_GL, D3D9_BACKEND_HEADLESS_GL}) {
    SCOPED_TRACE(backend == D3D9_BACKEND_WINDOW_GL ? "window" : "headless");
    plat_set_display_adapter_name(nullptr);
    d3d9_hooks_reset();
    d3d9_hook_select_backend(backend);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    IDirect3DDevice9* device =
        make_device(d3d, backend == D3D9_BACKEND_WINDOW_GL ? window : nullptr);
    ASSERT_NE(device, nullptr);
    keep_gl_driver_loaded();
    const std::string name = adapter_name();
    EXPECT_FALSE(name.empty());
    if (backend == D3D9_BACKEND_WINDOW_GL) {
      // The renderer string of the window's context, read here the way any GL program reads it.
      using GetString = const unsigned char* (*)(unsigned);
      auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      ASSERT_NE(get_string, nullptr);
      const unsigned char* renderer = get_string(0x1F01);  // GL_RENDERER
      ASSERT_NE(renderer, nullptr);
      EXPECT_EQ(name, std::string(reinterpret_cast<const char*>(renderer)).substr(0, 127));
    }
    device->Release();
    d3d->Release();
    EXPECT_EQ(adapter_name(), name) << "the card stays known";
  }
  d3d9_hooks_reset();
  plat_window_shutdown();
  plat_set_display_adapter_name(nullptr);
  EXPECT_EQ(d3d9_live_object_count(), 0);
}

TEST(D3D9WindowTest, PresentShowsTheBackBufferUprightUnderXvfb) {
  TestXServer server(320, 240);
  TEST_NEED_X_SERVER(server);
  HWND window = open_x_window();
  ASSERT_NE(window, nullptr);

  d3d9_hooks_reset();
  d3d9_hook_select_backend(D3D9_BACKEND_WINDOW_GL);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 320u) << "the desktop of the X server";
  D3DPRESENT_PARAMETERS p = {};
  p.Windowed = TRUE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24X8;
  p.hDeviceWindow = window;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                              &device),
            D3D_OK);
  keep_gl_driver_loaded();
  EXPECT_EQ(p.BackBufferWidth, 320u) << "a zero size takes the window's client size";
  EXPECT_EQ(p.BackBufferHeight, 240u);

  // Red on the top half, blue below: a missing or doubled flip shows blue at the top.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  const SpriteVertex top[4] = {{0, 0, 0, 1, 0xFFFF0000u, 0, 0},
                               {320, 0, 0, 1, 0xFFFF0000u, 0, 0},
                               {320, 120, 0, 1, 0xFFFF0000u, 0, 0},
                               {0, 120, 0, 1, 0xFFFF0000u, 0, 0}};
  device->SetFVF(0x144);
  device->BeginScene();
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, top, sizeof(SpriteVertex));
  device->EndScene();
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  SDL_Window* sdl_window = plat_sdl_window(window);
  ASSERT_NE(sdl_window, nullptr);
  EXPECT_EQ(window_pixel(sdl_window, 160, 30), 0xFF0000ul);
  EXPECT_EQ(window_pixel(sdl_window, 160, 200), 0x0000FFul);

  device->Release();
  d3d->Release();
  d3d9_hooks_reset();
  plat_window_shutdown();
  EXPECT_EQ(d3d9_live_object_count(), 0);
}

}  // namespace
