// Measuring and drawing bitmap-font text: one sprite of the glyph's page per character. A space
// advances 10 units, a glyph its width plus 3, a character missing from the font 3 when drawn and
// nothing when measured; every amount is times the font's scale over its divisor.
#include "fonts/internal/font_bitmap.h"

#include "fonts/internal/font_engine.h"
#include "platform/numeric.h"

namespace {

// Both spacings are in glyph columns, the unit of glyph_width, so they can be added to it before
// scale and divisor are applied.
constexpr float FONT_SPACE_ADVANCE = 10.0f;
constexpr float FONT_GLYPH_GAP = 3.0f;
// Kept as a float because glyph positions are integers: 64 / 256 in integers would give 0 instead
// of 0.25.
constexpr float FONT_PAGE_EXTENT = static_cast<float>(FONT_PAGE_SIZE);

struct FontColour {
  float r, g, b;
};

// One glyph's sprite, `width` wide on screen and showing `columns` of the glyph, with blending on
// and depth testing off around it.
void font_draw_glyph_sprite(const BitmapFont& font, const FontGlyph& glyph, float x, float y,
                            float width, float columns, FontColour colour) {
  EngineContext* engine = font.engine;
  font_engine_calls.bind_texture(engine, glyph.page_slot);
  // The states are set to fixed values before and after the sprite, not saved and restored, so a
  // caller that had blending on finds it off afterwards.
  font_engine_calls.set_state(LIB3D_STATE_BLEND, engine, LIB3D_BLEND_ALPHA);
  font_engine_calls.set_state(LIB3D_STATE_DEPTH, engine, LIB3D_DEPTH_OFF);
  // Texture coordinates are fractions of the page. A glyph at page_x 64 showing 16 columns runs
  // from 64 / 256 = 0.25 to 80 / 256 = 0.3125.
  const float u0 = glyph.page_x / FONT_PAGE_EXTENT;
  const float v0 = glyph.page_y / FONT_PAGE_EXTENT;
  const float u1 = (glyph.page_x + columns) / FONT_PAGE_EXTENT;
  const float v1 = (glyph.page_y + font.strip_height) / FONT_PAGE_EXTENT;
  // The height takes the scale alone; the divisor narrows widths and advances but never heights.
  font_engine_calls.add_sprite(engine, x, y, width, font.strip_height * font.scale, u0, v0, u1, v1,
                               colour.r, colour.g, colour.b);
  font_engine_calls.set_state(LIB3D_STATE_BLEND, engine, LIB3D_BLEND_OFF);
  font_engine_calls.set_state(LIB3D_STATE_DEPTH, engine, LIB3D_DEPTH_ON);
}

// Returns the drawn width without the gap, which callers that lay out a string add themselves. A
// null glyph is accepted and gives 0, so a lookup result can be passed straight in.
float font_draw_glyph_at(const BitmapFont& font, float x, float y, const FontGlyph* glyph,
                         FontColour colour) {
  if (!glyph) return 0.0f;
  const float width = glyph->glyph_width * font.scale / font.divisor;
  if (glyph->glyph_width > 0) {
    font_draw_glyph_sprite(font, *glyph, x, y, width, static_cast<float>(glyph->glyph_width),
                           colour);
  }
  return width;
}

// Takes the scale as an argument so that scaled text and the font's own size share one sum. The
// gap after the last glyph is counted too: glyphs of 8 and 6 columns at scale 1 and divisor 1
// measure 8 + 3 + 6 + 3 = 20. An empty text gives 0; a null text is not allowed.
float font_measure_at_scale(const BitmapFont& font, const char* text, float scale) {
  float width = 0.0f;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c == ' ') {
      width += FONT_SPACE_ADVANCE * scale / font.divisor;
    } else if (const FontGlyph* glyph = font_find_glyph(&font, *c)) {
      width += (glyph->glyph_width + FONT_GLYPH_GAP) * scale / font.divisor;
    }
  }
  return width;
}

// Callers measure only while a watcher is set, so that drawing costs nothing more otherwise.
void font_tell_watcher(const BitmapFont& font, const char* text, float x, float y, float width,
                       float scale) {
  // Calls through the pointer without a check, so it must be set. The box is a temporary holding
  // the caller's own font and text pointers; a watcher that wants the text later has to copy it.
  font_text_watcher({&font, text, x, y, width, font.strip_height * scale});
}

}  // namespace

float font_measure_text(const BitmapFont* font, const char* text) {
  return font_measure_at_scale(*font, text, font->scale);
}

float font_draw_glyph(const BitmapFont* font, float x, float y, unsigned char character, float r,
                      float g, float b) {
  return font_draw_glyph_at(*font, x, y, font_find_glyph(font, character), {r, g, b});
}

void font_draw_text(const BitmapFont* font, float x, float y, const char* text, float r, float g,
                    float b) {
  // Comes before the loop because x is the moving pen below, and the box needs its starting value.
  if (font_text_watcher)
    font_tell_watcher(*font, text, x, y, font_measure_text(font, text), font->scale);
  const float unit = font->scale / font->divisor;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c == ' ') {
      x += FONT_SPACE_ADVANCE * unit;
      continue;
    }
    x += font_draw_glyph_at(*font, x, y, font_find_glyph(font, *c), {r, g, b});
    x += FONT_GLYPH_GAP * unit;
  }
}

// ---- Score text ---------------------------------------------------------------------------------

float font_measure_score_text(const char* text) {
  const BitmapFont& font = font_score;
  float width = 0.0f;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    // The character is not looked up: one missing from the font still takes a full cell, matching
    // the pen's movement in font_draw_score_text. With a widest glyph of 12, "1 2" measures 15 +
    // 10 + 15 = 40 units.
    const float cell = *c == ' ' ? FONT_SPACE_ADVANCE : font.widest + FONT_GLYPH_GAP;
    width += cell * font.scale / font.divisor;
  }
  return width;
}

void font_draw_score_text(float x, float y, const char* text, float r, float g, float b) {
  const BitmapFont& font = font_score;
  if (font_text_watcher)
    font_tell_watcher(font, text, x, y, font_measure_score_text(text), font.scale);
  const float unit = font.scale / font.divisor;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c == ' ') {
      x += FONT_SPACE_ADVANCE * unit;
      continue;
    }
    // The lookup must succeed before glyph_width is read for the offset. A missing character
    // leaves its cell blank, and the pen still moves on below.
    if (const FontGlyph* glyph = font_find_glyph(&font, *c)) {
      // Right-aligned in the cell of the widest glyph, so that digits line up.
      font_draw_glyph_at(font, x + (font.widest - glyph->glyph_width) * unit, y, glyph, {r, g, b});
    }
    x += (font.widest + FONT_GLYPH_GAP) * unit;
  }
}

// ---- Partial text -------------------------------------------------------------------------------

float font_draw_glyph_clipped(float x, float y, unsigned char character, float visible, float r,
                              float g, float b) {
  const BitmapFont& font = font_font1;
  const FontGlyph* glyph = font_find_glyph(&font, character);
  // Returning early on a zero or negative amount keeps empty sprites out. There is no upper bound
  // here: the caller keeps `visible` within the glyph's width times the scale, or columns beyond
  // the glyph would be shown.
  if (!glyph || glyph->glyph_width <= 0 || visible <= 0.0f) return 0.0f;
  // `visible` already contains the scale, so the screen width needs only the divisor and the
  // column count needs the scale taken out. With scale 2, divisor 4 and visible 10, 5 columns are
  // drawn 2.5 wide.
  const float width = visible / font.divisor;
  font_draw_glyph_sprite(font, *glyph, x, y, width, visible / font.scale, {r, g, b});
  return width;
}

void font_draw_text_partial(const char* text, float x, float y, float fraction, float r, float g,
                            float b) {
  const BitmapFont& font = font_font1;
  if (font_text_watcher)
    font_tell_watcher(font, text, x, y, font_measure_text(&font, text), font.scale);
  const float unit = font.scale / font.divisor;
  // The limit and the running total count drawn widths times the divisor (glyph columns times
  // the scale); spaces and gaps move the pen but do not count.
  const float measured = font_measure_text(&font, text) * fraction;
  // With two 9-column glyphs, scale 1 and divisor 2, the text measures 12; a fraction of 0.5 gives
  // 6 and a limit of 12. The first glyph takes 9 and is drawn whole, the second gets the remaining
  // 3 columns.
  const float limit = static_cast<float>(plat_float_to_int(measured)) * font.divisor;
  float total = 0.0f;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c == ' ') {
      x += FONT_SPACE_ADVANCE * unit;
      continue;
    }
    const FontGlyph* glyph = font_find_glyph(&font, *c);
    if (glyph) {
      const float full = glyph->glyph_width * font.scale;
      // Once the limit is reached the loop only moves the pen. A glyph ending exactly on the limit
      // is drawn whole.
      if (total < limit) {
        if (total + full > limit) {
          font_draw_glyph_clipped(x, y, *c, limit - total, r, g, b);
        } else {
          font_draw_glyph_at(font, x, y, glyph, {r, g, b});
        }
      }
      // The full width is added even after a clipped glyph, which lifts the total past the limit,
      // so at most one glyph is cut.
      total += full;
      x += glyph->glyph_width * unit;
    }
    x += FONT_GLYPH_GAP * unit;
  }
}

// ---- Scaled text --------------------------------------------------------------------------------

float font_draw_glyph_scaled(const BitmapFont* font, float x, float y, unsigned char character,
                             float scale, float r, float g, float b) {
  // Uses the given scale throughout and ignores font->scale. Blending is left to the caller, so
  // that a string switches it once instead of per glyph.
  const FontGlyph* glyph = font_find_glyph(font, character);
  if (!glyph) return 0.0f;
  const float width = glyph->glyph_width * scale / font->divisor;
  if (glyph->glyph_width <= 0) return width;
  font_engine_calls.bind_texture(font->engine, glyph->page_slot);
  const float u0 = glyph->page_x / FONT_PAGE_EXTENT;
  const float v0 = glyph->page_y / FONT_PAGE_EXTENT;
  const float u1 = (glyph->page_x + glyph->glyph_width) / FONT_PAGE_EXTENT;
  const float v1 = (glyph->page_y + font->strip_height) / FONT_PAGE_EXTENT;
  font_engine_calls.add_sprite_rgba(font->engine, x, y, width, font->strip_height * scale, u0, v0,
                                    u1, v1, r, g, b, font->alpha);
  return width;
}

void font_draw_text_scaled(const BitmapFont* font, const char* text, int32_t x, int32_t y,
                           float scale, float r, float g, float b) {
  if (font_text_watcher) {
    // Measured at the scale being drawn, so the box's width and height match this text and not the
    // font's own size.
    font_tell_watcher(*font, text, static_cast<float>(x), static_cast<float>(y),
                      font_measure_at_scale(*font, text, scale), scale);
  }
  const float unit = scale / font->divisor;
  float pen = static_cast<float>(x);
  // Stays on for the whole loop; the matching switch-off after it is reached for an empty text
  // too, as the loop has no early exit.
  font_engine_calls.set_state(LIB3D_STATE_BLEND, font->engine, LIB3D_BLEND_ALPHA);
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c == ' ') {
      pen += FONT_SPACE_ADVANCE * unit;
      continue;
    }
    pen += font_draw_glyph_scaled(font, pen, static_cast<float>(y), *c, scale, r, g, b);
    pen += FONT_GLYPH_GAP * unit;
  }
  font_engine_calls.set_state(LIB3D_STATE_BLEND, font->engine, LIB3D_BLEND_OFF);
}

// The given scale replaces font_help's own, while its divisor still applies.
float font_measure_help_text(const char* text, float scale) {
  return font_measure_at_scale(font_help, text, scale);
}
