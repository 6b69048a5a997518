// The score display: cutting the panel font's glyphs from their strip, drawing and measuring
// texts in dots, and composing the main line from the bonus, the messages and the score. Every
// dot lands inside the buffer and every text is cut to the line, wherever it starts.
#include "sim/internal/dmd_display.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/numeric.h"
#include "sim/internal/rules_reset.h"
#include "sim/internal/rules_state.h"
#include "sim/sim_imports.h"

namespace {

bool dmd_column_lit(int column) {
  for (int r = 0; r < DMD_FONT_HEIGHT; ++r)
    if (dmd_font_pixels[r * DMD_FONT_WIDTH + column] != 0) return true;
  return false;
}

// Cuts the glyphs from the strip: each is the next run of columns with a lit pixel. The scan stops
// at the strip's last column, so a strip with too few glyphs leaves the rest empty.
int dmd_cut_glyphs() {
  int column = 0;
  int found = 0;
  for (DmdGlyph& glyph : dmd_glyphs) {
    while (column < DMD_FONT_WIDTH && !dmd_column_lit(column)) ++column;
    if (column >= DMD_FONT_WIDTH) {
      glyph = {DMD_FONT_WIDTH, 0};
      continue;
    }
    glyph.first_column = column;
    while (column < DMD_FONT_WIDTH && dmd_column_lit(column)) ++column;
    glyph.width = column - glyph.first_column;
    ++found;
  }
  return found;
}

void dmd_clear_font() {
  std::memset(dmd_font_pixels, 0, sizeof dmd_font_pixels);
  for (DmdGlyph& glyph : dmd_glyphs) glyph = {DMD_FONT_WIDTH, 0};
}

void dmd_put_dot(int column, int row, uint8_t value) {
  if (column < 0 || column >= DMD_WIDTH || row < 0 || row >= DMD_HEIGHT) return;
  dmd_buffer[(row * DMD_WIDTH + column) * DMD_DOT_BYTES] = value;
}

// Walks a text as drawing does; draws only when asked. Returns the column after the text.
int dmd_walk_text(const char* text, int column, int row, bool draw) {
  if (!text) return column;
  for (const char* c = text; *c; ++c) {
    if (*c == ' ') {
      column += DMD_SPACE_ADVANCE;
      continue;
    }
    int glyph = dmd_glyph_of(*c);
    if (glyph < 0 || dmd_glyphs[glyph].width == 0) continue;
    int width = draw ? dmd_draw_glyph(glyph, row, column) : dmd_glyphs[glyph].width;
    column += width + DMD_GLYPH_GAP;
  }
  return column;
}

// Formats the line; a text longer than the line buffer is cut at its end.
void dmd_format(char* line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, DMD_LINE_SIZE, format, arguments);
  va_end(arguments);
}

// The line shown now, by priority: the first that applies wins.
void dmd_choose_line(char* line) {
  const int32_t multiplier = rules_current_multiplier;
  if (rules_ibonus != 0) {
    dmd_format(line, "* %d *", plat_wrap_mul(multiplier, rules_valeur_bonus));
  } else if (rules_multiplier_message_ticks != 0) {
    dmd_format(line, "%s %d", sim_language_text(DMD_TEXT_MULTIPLIER),
               rules_multipliers[rules_multi_index()]);
  } else if (rules_extraball_message_ticks != 0) {
    dmd_format(line, "%s", sim_language_text(DMD_TEXT_EXTRA_BALL));
  } else if (rules_message_ticks != 0) {
    const int32_t left = rules_message_ticks;
    if (rules_message_value <= 0)
      dmd_format(line, "%s", rules_message_text);
    else if (left > 50)
      dmd_format(line, "%s %d", rules_message_text, left / 60);
    else
      dmd_format(line, "* %d *", plat_wrap_mul(rules_message_value, multiplier));
  } else {
    dmd_format(line, "%d", rules_score);
  }
}

// The countdown of the line shown, which alone runs: null when the score shows.
int32_t* dmd_shown_countdown() {
  for (int32_t* ticks : {&rules_ibonus, &rules_multiplier_message_ticks,
                         &rules_extraball_message_ticks, &rules_message_ticks})
    if (*ticks != 0) return ticks;
  return nullptr;
}

}  // namespace

int dmd_glyph_of(char c) {
  if (c == '\0') return -1;
  const char* at = std::strchr(DMD_ALPHABET, c);
  return at ? static_cast<int>(at - DMD_ALPHABET) : -1;
}

bool dmd_load_font_file(const char* path) {
  dmd_clear_font();
  FILE* file = plat_fopen(path, "rb");
  if (!file) {
    sim_print("%s: cannot open the panel font; the score display stays blank", path);
    return false;
  }
  size_t got = fread(dmd_font_pixels, 1, sizeof dmd_font_pixels, file);
  fclose(file);
  if (got != sizeof dmd_font_pixels) {
    sim_print("%s: panel font has %zu bytes, %d expected; refused", path, got, DMD_FONT_BYTES);
    dmd_clear_font();
    return false;
  }
  int found = dmd_cut_glyphs();
  if (found < DMD_GLYPH_COUNT) {
    sim_print("%s: panel font holds %d of its %d glyphs; the others draw nothing", path, found,
              DMD_GLYPH_COUNT);
    return false;
  }
  return true;
}

bool dmd_load_font() { return dmd_load_font_file(DMD_FONT_PATH); }

int dmd_draw_glyph(int glyph, int row, int column) {
  if (glyph < 0 || glyph >= DMD_GLYPH_COUNT) return 0;
  const DmdGlyph& g = dmd_glyphs[glyph];
  for (int r = 0; r < DMD_FONT_HEIGHT; ++r) {
    const uint8_t* pixels = dmd_font_pixels + r * DMD_FONT_WIDTH + g.first_column;
    for (int c = 0; c < g.width; ++c)
      if (pixels[c] != 0) dmd_put_dot(column + c, row + r, pixels[c]);
  }
  return g.width;
}

int dmd_draw_text(const char* text, int column, int row) {
  return dmd_walk_text(text, column, row, true);
}

int dmd_measure_text(const char* text) { return dmd_walk_text(text, 0, 0, false); }

void dmd_count_down(int ticks) {
  for (int t = 0; t < ticks; ++t) {
    int32_t* shown = dmd_shown_countdown();
    if (!shown) return;
    // A negative count (a message kept until the script ends it) wraps rather than overflowing.
    *shown = plat_wrap_sub(*shown, 1);
  }
}

void dmd_compose_line() {
  std::memset(dmd_buffer, 0, sizeof dmd_buffer);
  char line[DMD_LINE_SIZE];
  dmd_choose_line(line);
  if (game_ball_end_countdown > 0) {
    if (game_ball_end_countdown > 75)
      dmd_format(line, "%s", sim_language_text(DMD_TEXT_END_OF_BALL));
    else
      dmd_format(line, "%d", plat_wrap_mul(rules_bonus_level, 250000));
  }
  if (game_tilted == 1) dmd_format(line, "%s", sim_language_text(DMD_TEXT_TILT));
  int width = dmd_measure_text(line);
  dmd_draw_text(line, DMD_LINE_CENTRE - width / 2, DMD_LINE_ROW);
}
