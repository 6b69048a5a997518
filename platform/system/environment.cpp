// The environment switches of the platform layer, parsed in one place.
#include "platform/system/internal/environment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/diagnostics.h"

namespace {

// Turns environment variables into backend choices and a window size, with a usable default for
// each. The word-valued switches share plat_env_word, which returns an index into the caller's
// list, so the default has to stand first there. Nothing is cached: each call reads the
// environment again and repeats the message about a bad value.
constexpr int PLAT_ENV_DEFAULT_WIDTH = 1280;
constexpr int PLAT_ENV_DEFAULT_HEIGHT = 1024;
constexpr int PLAT_ENV_MAX_SIDE = 16384;

// The index of the variable's value in words, 0 (the default) when unset or not one of them.
int plat_env_word(const char* name, const char* const* words, int count) {
  const char* value = std::getenv(name);
  if (!value || !*value) return 0;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(value, words[i]) == 0) return i;
  }
  std::string line = std::string("platform: ") + name + "=" + value + " is not one of";
  for (int i = 0; i < count; ++i) line.append(" ").append(words[i]);
  plat_printf("%s; using %s", line.c_str(), words[0]);
  return 0;
}

bool plat_env_parse_size(const char* text, int* width, int* height) {
  int w = 0, h = 0, end = 0;
  // %n stores how far the scan got, so trailing text is refused: for 800x600 end is 7 and text[7]
  // is the terminator. It is looked at only after both numbers matched, when end has been set.
  if (std::sscanf(text, "%dx%d%n", &w, &h, &end) != 2 || text[end] != '\0') return false;
  if (w <= 0 || h <= 0 || w > PLAT_ENV_MAX_SIDE || h > PLAT_ENV_MAX_SIDE) return false;
  *width = w;
  *height = h;
  return true;
}

}  // namespace

PlatVideoChoice plat_env_video() {
  static const char* const words[] = {"sdl", "headless", "null"};
  // Runs parallel to words: the index of a word picks the choice at the same place.
  static const PlatVideoChoice choices[] = {PLAT_VIDEO_SDL, PLAT_VIDEO_HEADLESS, PLAT_VIDEO_NULL};
  return choices[plat_env_word("VELLORAN_VIDEO", words, 3)];
}

void plat_env_window_size(int* width, int* height) {
  *width = PLAT_ENV_DEFAULT_WIDTH;
  *height = PLAT_ENV_DEFAULT_HEIGHT;
  const char* value = std::getenv("VELLORAN_WINDOW");
  // plat_env_parse_size writes its outputs only on success, so a refused value leaves the defaults
  // set above, which the message then prints.
  if (!value || !*value || plat_env_parse_size(value, width, height)) return;
  plat_printf("platform: VELLORAN_WINDOW=%s is not <width>x<height> (1..%d); using %dx%d", value,
              PLAT_ENV_MAX_SIDE, *width, *height);
}

PlatAudioChoice plat_env_audio() {
  static const char* const words[] = {"sdl", "capture"};
  return plat_env_word("VELLORAN_AUDIO", words, 2) == 1 ? PLAT_AUDIO_CHOICE_CAPTURE
                                                        : PLAT_AUDIO_CHOICE_SDL;
}

bool plat_env_shell_open() {
  static const char* const words[] = {"1", "0"};
  // "1" is word 0, so an unset or unknown value also gives true; only an exact "0" gives false.
  return plat_env_word("VELLORAN_SHELL_OPEN", words, 2) == 0;
}

bool plat_env_has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

bool plat_env_names_sdl_video_driver() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && *driver;
}
