// The high-score screens' drawing, through the bitmap fonts.
#include "game/screens/hiscore_draw.h"

#include <cstdio>

#include "engine/lib3d.h"
#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_screens.h"
#include "table/scene/table.h"

namespace {

float hiscore_screen_width() { return static_cast<float>(lib3d_screen_width()); }
float hiscore_screen_height() { return static_cast<float>(lib3d_screen_height()); }

// Half the measured text width is taken off the middle: on a 1920-wide screen a 400-wide text
// starts at 760.
void hiscore_draw_centred(const BitmapFont* font, const char* text, float y) {
  float x = hiscore_screen_width() / 2.0f - font_measure_text(font, text) / 2.0f;
  font_draw_text(font, x, y, text, 1.0f, 1.0f, 1.0f);
}

}  // namespace

// At 1920 by 1080 the rows start at 360 + 60 = 420 and follow 25 apart.
void hiscore_draw_list() {
  const float w = hiscore_screen_width();
  const float s = game_ui_scale;
  float y = hiscore_screen_height() / 3.0f + 60.0f * s;
  for (const HighScoreEntry& entry : hiscore_list) {
    font_draw_text(&font_score, w * 0.25f, y, entry.name, 1.0f, 1.0f, 1.0f);
    char score[16];
    std::snprintf(score, sizeof score, "%d", entry.score);
    // Subtracting the measured width lines the scores up on their right edge, at three quarters of
    // the screen, whatever their digit count.
    font_draw_score_text(w * 0.75f - font_measure_score_text(score), y, score, 1.0f, 1.0f, 1.0f);
    y += 25.0f * s;
  }
}

void hiscore_draw_table_screen(int n) {
  const TableRecord* record = table_record(n);
  // Without a record or title the heading is left out and the list still drawn.
  if (record && record->title)
    hiscore_draw_centred(&font_font1, record->title, hiscore_screen_height() / 3.0f);
  hiscore_draw_list();
}

void hiscore_draw_entry_screen() {
  // At 1920 by 1080 the name stands at 300 and the prompt at 360, clear of the list's start at
  // 420.
  const float third = hiscore_screen_height() / 3.0f;
  hiscore_draw_centred(&font_font1, hiscore_player_name, third - 60.0f * game_ui_scale);
  hiscore_draw_centred(&font_score, cfg_language_text(CFG_TEXT_ENTER_NAME), third);
  hiscore_draw_list();
}
