// Internal to platform/: the environment switches that pick backends and limit the layer, read
// here and nowhere else, each with one vocabulary. A value outside it is reported on stderr
// and the default holds.
//   VELLORAN_VIDEO        sdl (default) | headless | null
//   VELLORAN_WINDOW       <width>x<height>, each 1..16384 (default 1280x1024)
//   VELLORAN_AUDIO        sdl (default) | capture
//   VELLORAN_SHELL_OPEN   1 (default) | 0
// DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are only asked whether they are set.
#pragma once

enum PlatVideoChoice {
  PLAT_VIDEO_SDL,       // a desktop window and an OpenGL device on it
  PLAT_VIDEO_HEADLESS,  // scripted input, an off-screen OpenGL device
  PLAT_VIDEO_NULL,      // scripted input, a device that draws nothing
};
PlatVideoChoice plat_env_video();

// The desktop (scripted window) and default device size.
void plat_env_window_size(int* width, int* height);

enum PlatAudioChoice { PLAT_AUDIO_CHOICE_SDL, PLAT_AUDIO_CHOICE_CAPTURE };
PlatAudioChoice plat_env_audio();

// False when documents and pages must never be handed to the desktop.
bool plat_env_shell_open();

// Whether DISPLAY or WAYLAND_DISPLAY names a display to show windows on.
bool plat_env_has_display();
// Whether the user named SDL's video driver (SDL_VIDEODRIVER), which SDL then takes as it is.
bool plat_env_names_sdl_video_driver();
