// The options and the key redefinition.
#include "game/screens/menu_options.h"

#include <cstdio>
#include <cstring>

#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/loop/game_assets.h"
#include "game/loop/game_main.h"
#include "game/loop/game_tables.h"
#include "game/screens/game_screens.h"
#include "game/screens/menu_draw.h"
#include "game/screens/menu_keys.h"
#include "game/screens/menu_screens.h"
#include "game/shell/win_keyboard.h"
#include "sound/sound.h"
#include "table/scene/table.h"

namespace {

// The values are also the indices of text in menu_draw_options and set each row's height on the
// screen, so a new or moved item must be changed there as well.
enum OptionItem {
  OPTION_SOUND,
  OPTION_DETAILS,
  OPTION_TEXTURING,
  OPTION_GLOW,
  OPTION_VOLUME,
  OPTION_UPLOAD,
  OPTION_REDEFINE,
  OPTION_BACK
};
constexpr int OPTION_COUNT = 8;
// The in-game list has no sound item and cannot select the details: they rebuild or restart
// what the game in progress uses.
constexpr int IN_GAME_FIRST_OPTION = OPTION_TEXTURING;

constexpr int REDEFINE_ROWS = CFG_KEY_COUNT;
// The Back row comes right after the actions, so this cursor value is no valid index into cfg_keys
// or ACTION_LABELS.
constexpr int REDEFINE_BACK = REDEFINE_ROWS;
// Row k shows label k and rebinds cfg_keys[k], so the labels must stand in the order of the key
// actions.
constexpr int ACTION_LABELS[REDEFINE_ROWS] = {
    CFG_TEXT_REDEFINE_LEFT_FLIPPER, CFG_TEXT_REDEFINE_RIGHT_FLIPPER, CFG_TEXT_REDEFINE_LAUNCH,
    CFG_TEXT_REDEFINE_FIRST_NUDGE,  CFG_TEXT_REDEFINE_SECOND_NUDGE,  CFG_TEXT_REDEFINE_THIRD_NUDGE};

// A setting outside the list, such as 3 with three words, or a word that was not loaded gives an
// empty text.
const char* menu_word(char* const* words, int count, int value) {
  return value >= 0 && value < count && words[value] ? words[value] : "";
}

// Any value besides 1 and 2 is shown as off.
int menu_glow_text() {
  return cfg_glow == 2 ? CFG_TEXT_GLOW_HIGH : cfg_glow == 1 ? CFG_TEXT_GLOW_LOW : CFG_TEXT_GLOW_OFF;
}

void menu_draw_options(int in_game) {
  const float x = menu_width() / 2.0f, top = menu_height() / 3.0f;
  char text[OPTION_COUNT][CFG_TEXT_SIZE * 2];
  std::snprintf(text[0], sizeof text[0], "%s  %s", cfg_language_text(CFG_TEXT_SOUND),
                menu_word(cfg_sound_words, 2, cfg_sound_card));
  std::snprintf(text[1], sizeof text[1], "%s",
                cfg_language_text(cfg_details == 0 ? CFG_TEXT_DETAILS_OFF : CFG_TEXT_DETAILS_ON));
  std::snprintf(
      text[2], sizeof text[2], "%s",
      cfg_language_text(cfg_texturing == 1 ? CFG_TEXT_TEXTURES_ON : CFG_TEXT_TEXTURES_OFF));
  std::snprintf(text[3], sizeof text[3], "%s", cfg_language_text(menu_glow_text()));
  std::snprintf(text[4], sizeof text[4], "%s  %d", cfg_language_text(CFG_TEXT_VOLUME), cfg_volume);
  std::snprintf(text[5], sizeof text[5], "%s  %s", cfg_language_text(CFG_TEXT_AUTOCOMMIT_SCORE),
                menu_word(cfg_upload_words, 3, cfg_autocommit_score));
  std::snprintf(text[6], sizeof text[6], "%s", cfg_language_text(CFG_TEXT_REDEFINE_KEYS));
  std::snprintf(text[7], sizeof text[7], "%s", cfg_language_text(CFG_TEXT_BACK));
  // The in-game list still shows the details, although the cursor cannot reach them. Rows keep
  // their place in both lists: k is not counted anew, so the in-game list begins 50 scaled pixels
  // lower.
  for (int k = in_game ? OPTION_DETAILS : OPTION_SOUND; k < OPTION_COUNT; ++k)
    menu_draw_item(text[k], x, top + 50.0f * k * game_ui_scale, menu_cursor == k);
}

// The second remainder is for negative sums, as -1 % 3 is -1 in C++: 0 stepped back by 1 with a
// count of 3 gives 2, and 2 stepped forward gives 0.
int menu_wrap(int value, int step, int count) { return ((value + step) % count + count) % count; }

void menu_rebuild_geometry() { game_tables_build_all(); }

void menu_apply_option(bool left, bool right, bool enter) {
  // Only Left on its own steps back; Right, Enter or a combination steps forward.
  const int step = left && !right && !enter ? -1 : 1;
  switch (menu_cursor) {
    case OPTION_SOUND:
      menu_switch_sound();
      menu_rebuild_geometry();
      break;
    case OPTION_DETAILS:
      cfg_details = cfg_details == 0 ? 1 : 0;
      menu_rebuild_geometry();
      break;
    case OPTION_TEXTURING:
      cfg_texturing = cfg_texturing == 0 ? 1 : 0;
      menu_rebuild_geometry();
      break;
    case OPTION_GLOW: cfg_glow = menu_wrap(cfg_glow, step, 3); break;
    case OPTION_VOLUME:
      // The volume stops at 0 and 10 where the other settings wrap, and Enter leaves it unchanged.
      if (left && cfg_volume > 0) --cfg_volume;
      if (right && cfg_volume < 10) ++cfg_volume;
      break;
    case OPTION_UPLOAD: cfg_autocommit_score = menu_wrap(cfg_autocommit_score, step, 3); break;
    case OPTION_REDEFINE:
      // The current state is read before it is replaced, as it alone tells whether the options
      // were opened over a game. Left and Right open this screen just as Enter does.
      game_screen_state =
          game_screen_state == SCREEN_PLAY ? SCREEN_REDEFINE_KEYS_IN_GAME : SCREEN_REDEFINE_KEYS;
      menu_cursor = 0;
      break;
    case OPTION_BACK:
      // Left and Right also arrive here, but only Enter leaves, and the settings are written
      // before the screen changes.
      if (enter) {
        menu_close_options();
        game_screen_state = SCREEN_MAIN_MENU;
      }
      break;
    default: break;
  }
}

// Forgets the state of all 256 scan codes, so that no press made for one step of the redefinition
// is read by the next.
void menu_clear_keys() { std::memset(game_key_state, 0, 256 * sizeof game_key_state[0]); }

const char* menu_bound_key_name(int action) {
  const char* name = menu_key_name(cfg_keys[action]);
  return name ? name : "";
}

void menu_draw_redefine_rows() {
  const float w = menu_width(), top = menu_height() / 3.0f, s = game_ui_scale;
  menu_draw_centred(&font_font0, cfg_language_text(CFG_TEXT_REDEFINE_KEYS), w / 2.0f, top);
  for (int k = 0; k < REDEFINE_ROWS; ++k) {
    const float y = top + 50.0f * (k + 1) * s;
    const bool selected = menu_cursor == k;
    // While a key is awaited the label loses its mark and the key name of that row is drawn in
    // font_font1 instead, to show which of the two is about to change.
    if (menu_waiting_for_key == 1)
      menu_draw_centred(&font_font0, cfg_language_text(ACTION_LABELS[k]), w / 4.0f, y);
    else
      menu_draw_item(cfg_language_text(ACTION_LABELS[k]), w / 4.0f, y, selected);
    char name[64];
    std::snprintf(name, sizeof name, "*%s*", menu_bound_key_name(k));
    const bool waiting_here = menu_waiting_for_key == 1 && selected;
    menu_draw_centred(waiting_here ? &font_font1 : &font_font0, name, 3.0f * w / 4.0f, y);
  }
  // A fixed distance, one row below the sixth action at 300; the refusal message follows at 400.
  // More actions would need both moved down.
  menu_draw_item(cfg_language_text(CFG_TEXT_BACK), w / 2.0f, top + 350.0f * s,
                 menu_cursor == REDEFINE_BACK);
}

// A key refused because another action has it: that action's label and the key's name between
// asterisks, as the rows above show them (the menu fonts hold no colon).
void menu_draw_refused_key() {
  if (menu_refused_frames <= 0) return;
  // Counted per drawn frame, and before the range check, so that a message with an invalid action
  // runs out as well.
  --menu_refused_frames;
  if (menu_refused_action < 0 || menu_refused_action >= REDEFINE_ROWS) return;
  const char* name = menu_key_name(menu_refused_key);
  char text[CFG_TEXT_SIZE + 64];
  std::snprintf(text, sizeof text, "%s  *%s*",
                cfg_language_text(ACTION_LABELS[menu_refused_action]), name ? name : "");
  menu_draw_centred(&font_font0, text, menu_width() / 2.0f,
                    menu_height() / 3.0f + 400.0f * game_ui_scale);
}

void menu_take_new_key() {
  // The cursor indexes cfg_keys below, so the wait is given up when it stands on Back or outside
  // the rows.
  if (menu_cursor < 0 || menu_cursor >= REDEFINE_ROWS) {
    menu_waiting_for_key = 0;
    return;
  }
  const int code = menu_read_key();
  // Nothing usable was pressed, or the key was refused; the screen goes on waiting and the refusal
  // is shown from the next frame.
  if (code == -1) return;
  cfg_keys[menu_cursor] = code;
  menu_waiting_for_key = 0;
  menu_refused_frames = 0;
  // Otherwise the key just bound could act on the menu in the next frame, for example an arrow
  // moving the cursor.
  menu_clear_keys();
}

}  // namespace

void menu_switch_sound() {
  if (cfg_sound_card == 1) {
    cfg_sound_card = 0;
    mus_stop();
    // The effects belong to the device: they go before it does, so none outlives it.
    table_free_sounds();
    game_free_sounds();
    snd_shutdown();
    return;
  }
  cfg_sound_card = 1;
  game_load_sounds();
}

void menu_options(int in_game) {
  // The cursor is shared with other screens, so it is put at the start when the options open and
  // then left alone while menu_options_visited stays set.
  if (menu_options_visited == 0) {
    menu_cursor = 0;
    menu_options_visited = 1;
  }
  const int first = in_game ? IN_GAME_FIRST_OPTION : OPTION_SOUND;
  // A cursor left on a hidden or unselectable item would act on it unseen.
  if (menu_cursor < first || menu_cursor > OPTION_BACK) menu_cursor = first;
  // Drawn before the keys are handled, so a change becomes visible on the next call.
  menu_draw_options(in_game);
  menu_move_cursor(first, OPTION_BACK);
  // Read directly, not through menu_take_key, so that keys pressed together give one click and one
  // change. They are cleared at the end, which also keeps a newly opened screen from seeing the
  // same Enter.
  const bool enter = game_key_state[DIK_RETURN] == 1;
  const bool left = game_key_state[DIK_LEFT] == 1, right = game_key_state[DIK_RIGHT] == 1;
  if (!enter && !left && !right) return;
  game_play_menu_click();
  menu_apply_option(left, right, enter);
  game_key_state[DIK_RETURN] = game_key_state[DIK_LEFT] = game_key_state[DIK_RIGHT] = 0;
}

void menu_close_options() { cfg_write_settings(); }

void menu_redefine_keys() {
  menu_draw_redefine_rows();
  menu_draw_refused_key();
  // Handled before the cursor keys and Enter, so that while waiting those presses are offered as
  // the new key and do not steer the menu.
  if (menu_waiting_for_key == 1) {
    menu_take_new_key();
    return;
  }
  menu_move_cursor(0, REDEFINE_BACK);
  if (!menu_take_key(DIK_RETURN)) return;
  if (menu_cursor == REDEFINE_BACK) {
    menu_cursor = 0;
    game_screen_state = SCREEN_OPTIONS;
    return;
  }
  menu_waiting_for_key = 1;
  menu_refused_frames = 0;
  // The other keys held at this moment must go too, or menu_read_key would bind one of them in the
  // next frame.
  menu_clear_keys();
}
