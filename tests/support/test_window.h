// The game window and sound output the tests open again and again: a shown window on the chosen
// backend whose procedure leaves every message to the default, and sound routed to the capture
// backend, where a test pulls what was mixed.
#pragma once

#include "platform/audio_output.h"
#include "platform/win32_window.h"

// Registers the class (once is enough; again is harmless) and shows the window.
HWND test_window_open(PlatWindowBackendKind backend, const char* class_name, int width, int height);

// Sound goes to the capture backend, which reports a device to open.
void test_audio_capture_start();
