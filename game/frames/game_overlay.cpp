// The overlay's timer compares 32-bit wrapping millisecond counts, so the wrap of the calendar
// count every 49 days is one ordinary step. When the outline font cannot be opened the lines are
// not drawn, and the timing goes on all the same.
#include "game/frames/game_overlay.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/time.h>

#include <algorithm>
#include <cstdio>

#include "engine/lib3d.h"
#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "imaging/imaging.h"
#include "platform/diagnostics.h"

namespace {

constexpr uint32_t GAME_OVERLAY_PAUSE_MS = 120001;  // from the end of a showing to the next
constexpr uint32_t GAME_OVERLAY_SHOW_MS = 20001;
constexpr float GAME_OVERLAY_FADE_MS = 2000.0f;
constexpr float GAME_OVERLAY_FADE_OUT_MS = 18000.0f;
// Lines are 20 units apart: a 20-pixel font set solid. An outline font's glyph box is taller
// than its em (accents above the capitals, descenders, the outline and the shadow; DejaVu Sans
// makes 32 rows), so the lines stand one glyph height apart where the glyphs are taller.
constexpr float GAME_OVERLAY_LINE_PITCH = 20.0f;

// White text with a black one-pixel outline and a soft shadow three pixels right and down.
void game_build_overlay_font() {
  game_overlay_font_built = true;
  TextStyle style = {};
  style.outline_passes = 1;
  style.shadow_alpha = 128;
  if (FT_Init_FreeType(&style.library) != 0) {
    plat_printf("velloran: FreeType could not start; the message overlay stays empty");
    return;
  }
  font_set_style(0xFFFFFF, FONT_STYLE_FILL, &style);
  font_set_style(0, FONT_STYLE_OUTLINE, &style);
  font_set_style(20, FONT_STYLE_SIZE, &style);
  font_set_style(1, FONT_STYLE_OUTLINE_PASSES, &style);
  font_set_style(0x30003, FONT_STYLE_SHADOW_OFFSET, &style);
  font_set_style(190, FONT_STYLE_SHADOW_ALPHA, &style);
  font_overlay.engine = &lib3d_context;
  font_overlay.scale = static_cast<float>(lib3d_screen_width()) / 1600.0f;
  if (font_open_logo_face(&style)) {
    uint8_t* strip = font_render_glyph_strip(&style);
    font_build_from_strip(&font_overlay, strip, style.map_width, style.map_height);
    FT_Done_Face(style.face);
  }
  FT_Done_FreeType(style.library);
}

}  // namespace

uint32_t game_calendar_milliseconds() {
  timeval now = {};
  gettimeofday(&now, nullptr);
  return static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000);
}

float game_overlay_step(uint32_t now) {
  GameOverlayTimer& t = game_overlay_timer;
  if (!t.initialised) {
    t.initialised = true;
    t.start = now;
  }
  const uint32_t elapsed = now - t.start;
  if (!t.showing && elapsed >= GAME_OVERLAY_PAUSE_MS) {
    t.showing = true;
    t.start = now;
  } else if (t.showing && elapsed >= GAME_OVERLAY_SHOW_MS) {
    t.showing = false;
    t.start = now;
  }
  if (!t.showing) return -1.0f;
  const float e = static_cast<float>(now - t.start);
  const float alpha = e < GAME_OVERLAY_FADE_MS ? e / GAME_OVERLAY_FADE_MS
                                               : 1.0f - (e - GAME_OVERLAY_FADE_OUT_MS) / 2000.0f;
  return std::clamp(alpha, 0.0f, 1.0f);
}

float game_overlay_line_pitch() {
  return std::max(GAME_OVERLAY_LINE_PITCH, static_cast<float>(font_overlay.strip_height));
}

void game_draw_timed_message() {
  const uint32_t now = game_overlay_clock();
  if (!game_overlay_font_built) game_build_overlay_font();
  const float s = static_cast<float>(lib3d_screen_width()) / 1280.0f;
  const float alpha = game_overlay_step(now);
  if (alpha < 0.0f) return;
  font_overlay.alpha = alpha;
  const float pitch = game_overlay_line_pitch();
  for (int k = 0; k < 7; ++k) {
    const char* line = cfg_message_lines[k];
    if (!line || !*line) continue;
    font_draw_text_scaled(&font_overlay, line, static_cast<int32_t>(40.0f * s),
                          static_cast<int32_t>(pitch * static_cast<float>(k) * s), s, 1, 1, 1);
  }
  font_overlay.alpha = 1.0f;
}

void game_overlay_reset() {
  if (game_overlay_font_built && font_overlay.engine) font_free_pages(&font_overlay);
  if (game_overlay_font_built) font_overlay = BitmapFont{};
  game_overlay_font_built = false;
  game_overlay_timer = {};
}
