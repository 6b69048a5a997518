// ShellExecuteA "open": hands a document or address to the desktop's opener (xdg-open), started
// with an argument vector, never through a shell, so no character of the name can become a
// command. Without a desktop (no DISPLAY or WAYLAND_DISPLAY, or VELLORAN_SHELL_OPEN=0) it fails,
// and the caller goes on.
#pragma once

#include "platform/win32_types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Returns a value above 32 when the opener was started, else an error code (SE_ERR_*) cast to
// a handle. Parameters are ignored, as Windows ignores them for documents.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT show_command);
