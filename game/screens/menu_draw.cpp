// The menu screens' shared drawing and keys.
#include "game/screens/menu_draw.h"

#include <cmath>
#include <cstdio>

#include "engine/lib3d.h"
#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/loop/game_main.h"
#include "game/screens/game_screens.h"
#include "game/screens/menu_keys.h"
#include "game/screens/menu_screens.h"
#include "game/shell/win_keyboard.h"

namespace {

constexpr int PAGE_LINE_COUNT = 18;
// Compared as unsigned char: where char is signed this byte reads as -78 and would never equal
// 0xB2.
constexpr unsigned char PAGE_HIGHLIGHT = 0xB2;

// Never null, as the result goes straight to a %s of snprintf.
const char* menu_name_of_key(int action) {
  const char* name = menu_key_name(cfg_keys[action]);
  return name ? name : "";
}

// The panel picture stretched over the rectangle, blended, with no depth test.
void menu_draw_panel(float x, float y, float width, float height) {
  // The states and the texture are set before the sprite is added, and the sprite is flushed
  // before returning, because the callers change depth and blending for their text right
  // afterwards.
  EngineContext& c = lib3d_context;
  lib3d_set_state(LIB3D_STATE_STAGE0, c, LIB3D_STAGE_MODULATE);
  lib3d_set_state(LIB3D_STATE_BLEND, c, LIB3D_BLEND_ALPHA);
  lib3d_set_state(LIB3D_STATE_DEPTH, c, LIB3D_DEPTH_OFF);
  lib3d_bind_texture(c, LIB3D_SLOT_PANEL);
  lib3d_add_sprite(c, x, y, width, height, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  lib3d_flush_sprites(c);
}

}  // namespace

float menu_width() { return static_cast<float>(lib3d_screen_width()); }
float menu_height() { return static_cast<float>(lib3d_screen_height()); }

// x is the middle of the text, not its start: a text 120 wide at x 400 begins at 340.
void menu_draw_centred(const BitmapFont* font, const char* text, float x, float y) {
  font_draw_text(font, x - font_measure_text(font, text) / 2.0f, y, text, 1.0f, 1.0f, 1.0f);
}

void menu_draw_item(const char* text, float x, float y, bool selected) {
  if (!selected) {
    menu_draw_centred(&font_font0, text, x, y);
    return;
  }
  // The eight extra bytes hold the two asterisks and the NUL; a text too long for the buffer is
  // cut by snprintf.
  char marked[CFG_TEXT_SIZE + 8];
  std::snprintf(marked, sizeof marked, "*%s*", text);
  menu_draw_centred(&font_font1, marked, x, y);
}

// Clearing the state means a second call for the same key in the same frame returns false, so one
// press cannot act twice. Any value but 1 counts as not pressed.
bool menu_take_key(int code) {
  if (game_key_state[code] != 1) return false;
  game_key_state[code] = 0;
  game_play_menu_click();
  return true;
}

// Up from first goes to last, and Down from last to first. The comparisons also bring a cursor
// from outside the range back to one of its ends. Up and Down pressed together cancel out.
void menu_move_cursor(int first, int last) {
  if (menu_take_key(DIK_UP)) menu_cursor = menu_cursor <= first ? last : menu_cursor - 1;
  if (menu_take_key(DIK_DOWN)) menu_cursor = menu_cursor >= last ? first : menu_cursor + 1;
}

bool menu_ask_yes_no(const char* question, float spacing) {
  const float x = menu_width() / 2.0f, y = menu_height() / 2.0f, s = game_ui_scale;
  menu_draw_centred(&font_font0, question, x, y);
  menu_draw_item(cfg_language_text(CFG_TEXT_YES), x - spacing * s, y + 50.0f * s,
                 menu_yes_no_choice == 0);
  menu_draw_item(cfg_language_text(CFG_TEXT_NO), x + spacing * s, y + 50.0f * s,
                 menu_yes_no_choice == 1);
  // Read after the drawing, so a new choice shows on the next call. An arrow that arrives together
  // with Enter still counts, since it is taken first; the caller then finds 0 for yes or 1 for no
  // in menu_yes_no_choice.
  if (menu_take_key(DIK_LEFT)) menu_yes_no_choice = 0;
  if (menu_take_key(DIK_RIGHT)) menu_yes_no_choice = 1;
  return menu_take_key(DIK_RETURN);
}

void menu_draw_key_panel() {
  const float w = menu_width(), s = game_ui_scale;
  // Rounded down so that the rows start from a whole pixel at odd screen heights. This offset of
  // 50 is in plain pixels, unlike the distances below, which follow game_ui_scale.
  const float y0 = std::floor(menu_height() / 2.0f) - 50.0f;
  // The panel reaches from 30 above y0 to 210 below it, in scaled pixels. The eight lines start at
  // 0 to 140, so a further line also needs a look at this height.
  menu_draw_panel(w / 2.0f - 300.0f * s, y0 - 30.0f * s, 600.0f * s, 240.0f * s);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  char lines[8][CFG_TEXT_SIZE * 2];
  std::snprintf(lines[0], sizeof lines[0], "%s%s",
                cfg_language_text(CFG_TEXT_KEY_PANEL_LEFT_FLIPPER),
                menu_name_of_key(CFG_KEY_LEFT_FLIPPER));
  std::snprintf(lines[1], sizeof lines[1], "%s%s",
                cfg_language_text(CFG_TEXT_KEY_PANEL_RIGHT_FLIPPER),
                menu_name_of_key(CFG_KEY_RIGHT_FLIPPER));
  std::snprintf(lines[2], sizeof lines[2], "%s%s %s %s",
                cfg_language_text(CFG_TEXT_KEY_PANEL_NUDGES), menu_name_of_key(CFG_KEY_FIRST_NUDGE),
                menu_name_of_key(CFG_KEY_SECOND_NUDGE), menu_name_of_key(CFG_KEY_THIRD_NUDGE));
  std::snprintf(lines[3], sizeof lines[3], "%s%s", cfg_language_text(CFG_TEXT_KEY_PANEL_LAUNCH),
                menu_name_of_key(CFG_KEY_LAUNCH));
  std::snprintf(lines[4], sizeof lines[4], "%s", cfg_language_text(CFG_TEXT_KEY_PANEL_CAMERA));
  std::snprintf(lines[5], sizeof lines[5], "%s", cfg_language_text(CFG_TEXT_KEY_PANEL_SLOPE));
  std::snprintf(lines[6], sizeof lines[6], "%s : F7", cfg_language_text(CFG_TEXT_OPTIONS));
  std::snprintf(lines[7], sizeof lines[7], "%s", cfg_language_text(CFG_TEXT_KEY_PANEL_SCREENSHOT));
  for (int k = 0; k < 8; ++k) menu_draw_centred(&font_help, lines[k], w / 2.0f, y0 + 20.0f * k * s);
  // The panel and its text are drawn without the depth test; it is switched on again for whatever
  // is drawn next.
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
}

void menu_draw_text_lines() {
  const float w = menu_width(), s = game_ui_scale;
  const float y0 = std::floor(menu_height() / 2.0f) - 100.0f;
  // Reaches from 30 above y0 to 390 below, in scaled pixels, while the last of the 18 lines starts
  // at 17 * 20 = 340.
  menu_draw_panel(w / 2.0f - 475.0f * s, y0 - 30.0f * s, 950.0f * s, 420.0f * s);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  const float scale = 0.9f * s;
  for (int k = 0; k < PAGE_LINE_COUNT; ++k) {
    // A missing line becomes an empty one: its first byte can be read below, and it still takes up
    // its row.
    const char* line = cfg_page_lines[k] ? cfg_page_lines[k] : "";
    // A line marked by its first byte is a heading, drawn in yellow without the mark.
    const bool heading = static_cast<unsigned char>(line[0]) == PAGE_HIGHLIGHT;
    const char* text = heading ? line + 1 : line;
    // Measured at the same scale as it is drawn, or the line would sit off centre.
    const float x = w / 2.0f - font_measure_help_text(text, scale) / 2.0f;
    const float y = y0 + 20.0f * k * s;
    font_draw_text_scaled(&font_help, text, static_cast<int32_t>(x), static_cast<int32_t>(y), scale,
                          1.0f, 1.0f, heading ? 0.0f : 1.0f);
  }
}
