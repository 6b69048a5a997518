// The SDL2 side of a window handle, for the other SDL2 parts of platform/ (the OpenGL video
// backend creates its context on it). Game code never includes this.
// Windows of the SDL2 backend are created with SDL_WINDOW_OPENGL (when OpenGL can be loaded), so
// a GL context can be made on them with SDL_GL_CreateContext.
#pragma once

#include <SDL2/SDL.h>

#include "platform/win32_types.h"

// The SDL window behind a window handle; null for the scripted backend or a destroyed window.
SDL_Window* plat_sdl_window(HWND window);
