// Opens the tests' game window on a chosen backend, its procedure leaving every message to the
// default, and routes sound to the capture backend.
#include "tests/support/test_window.h"

namespace {

LRESULT default_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

HWND test_window_open(PlatWindowBackendKind backend, const char* class_name, int width,
                      int height) {
  plat_window_select_backend(backend);
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = default_window_proc;
  window_class.hInstance = plat_module_instance();
  window_class.lpszClassName = class_name;
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, class_name, "Velloran", WS_POPUP, 0, 0, width, height, nullptr,
                                nullptr, plat_module_instance(), nullptr);
  if (window) ShowWindow(window, SW_SHOW);
  return window;
}

void test_audio_capture_start() {
  plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
  plat_audio_capture_set_available(true);
}
