// The main and new-game menus, the two yes-or-no questions, the key help and the text page.
#include "game/screens/menu_screens.h"

#include <cstdio>
#include <string>

#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_loop.h"
#include "game/loop/game_main.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/menu_draw.h"
#include "game/shell/win_keyboard.h"
#include "table/scene/table.h"

namespace {

// Runs the menus a frame at a time: a screen draws itself from the current state, then reads the
// keys, and a choice writes game_screen_state, which hands the following frames to another screen.
// The main and new-game menus share menu_cursor, so it is put back to 0 on the way between them.
// Both yes-or-no questions read menu_yes_no_choice, where 0 means yes; the quit question acts on
// it here, while the abort question only reports the answer to its caller.
constexpr int MAIN_ITEMS = 6;
constexpr int MAIN_TEXTS[MAIN_ITEMS] = {CFG_TEXT_NEW_GAME,  CFG_TEXT_HIGH_SCORES,  CFG_TEXT_OPTIONS,
                                        CFG_TEXT_TEXT_PAGE, CFG_TEXT_PICTURE_PAGE, CFG_TEXT_QUIT};
// Paired with MAIN_TEXTS by index, so both arrays must be reordered together or an item opens
// another item's screen.
constexpr int32_t MAIN_TARGETS[MAIN_ITEMS] = {SCREEN_NEW_GAME,     SCREEN_HIGH_SCORES,
                                              SCREEN_OPTIONS,      SCREEN_TEXT_PAGE,
                                              SCREEN_PICTURE_PAGE, SCREEN_QUIT_CONFIRM};

// The values are also the row indices of the texts in menu_draw_new_game_items and the cursor
// range 0 to 5 in menu_new_game.
enum NewGameItem { NEW_START, NEW_TABLE, NEW_PLAYERS, NEW_MODE, NEW_KEY_HELP, NEW_BACK };

float menu_item_y(float top, int k) { return top + 50.0f * static_cast<float>(k) * game_ui_scale; }

// Rows count from 0 and table numbers from 1. A missing record or title gives an empty string,
// since the result goes to a %s that must not get null.
const char* menu_table_title(int row) {
  const TableRecord* record = table_record(row + 1);
  return record && record->title ? record->title : "";
}

void menu_draw_new_game_items() {
  const float x = menu_width() / 2.0f, top = menu_height() / 2.0f;
  char text[6][CFG_TEXT_SIZE * 2];
  std::snprintf(text[0], sizeof text[0], "%s", cfg_language_text(CFG_TEXT_NEW_GAME));
  std::snprintf(text[1], sizeof text[1], "%s  %s", cfg_language_text(CFG_TEXT_TABLE),
                menu_table_title(game_table_choice));
  std::snprintf(text[2], sizeof text[2], "%s  %d", cfg_language_text(CFG_TEXT_PLAYERS), 1);
  std::snprintf(text[3], sizeof text[3], "%s  %s", cfg_language_text(CFG_TEXT_MODE),
                cfg_mode_names[0] ? cfg_mode_names[0] : "");
  std::snprintf(text[4], sizeof text[4], "%s", cfg_language_text(CFG_TEXT_KEY_HELP));
  std::snprintf(text[5], sizeof text[5], "%s", cfg_language_text(CFG_TEXT_BACK));
  for (int k = 0; k < 6; ++k) {
    const bool selected = menu_cursor == k;
    // The player count and the mode cannot be changed, so they never look chosen.
    if (k == NEW_PLAYERS || k == NEW_MODE) {
      if (!selected) {
        menu_draw_centred(&font_font0, text[k], x, menu_item_y(top, k));
      } else {
        const std::string marked = std::string("*") + text[k] + "*";
        menu_draw_centred(&font_font0, marked.c_str(), x, menu_item_y(top, k));
      }
      continue;
    }
    menu_draw_item(text[k], x, menu_item_y(top, k), selected);
  }
}

// A number no table has is passed over: the tables keep their numbers and their order.
void menu_step_table_choice(int step) {
  // The catalogue works with numbers from 1: from choice 2 a step of 1 asks for the number after
  // 3, and an answer of 5 is stored as 4. An answer of 0 or less falls back to the first table.
  const int next = table_next_in_catalogue(game_table_choice + 1, step);
  game_table_choice = next > 0 ? next - 1 : 0;
}

// The offset is in unscaled units below mid-screen: with a height of 768 and a scale of 1, 275
// lands at 659.
void menu_draw_back_below(float offset) {
  char text[CFG_TEXT_SIZE + 8];
  std::snprintf(text, sizeof text, "*%s*", cfg_language_text(CFG_TEXT_BACK));
  menu_draw_centred(&font_font1, text, menu_width() / 2.0f,
                    menu_height() / 2.0f + offset * game_ui_scale);
}

}  // namespace

void menu_main() {
  if (menu_main_fresh == -1) {
    menu_cursor = 0;
    menu_main_fresh = 0;
  }
  const float x = menu_width() / 2.0f, top = menu_height() / 2.0f;
  for (int k = 0; k < MAIN_ITEMS; ++k)
    menu_draw_item(cfg_language_text(MAIN_TEXTS[k]), x, menu_item_y(top, k), menu_cursor == k);
  // The items are already drawn, so a move shows on the next frame, though Enter below acts on the
  // new position at once.
  menu_move_cursor(0, MAIN_ITEMS - 1);
  if (!menu_take_key(DIK_RETURN)) return;
  if (menu_cursor < 0 || menu_cursor >= MAIN_ITEMS) menu_cursor = 0;
  game_screen_state = MAIN_TARGETS[menu_cursor];
  if (game_screen_state == SCREEN_NEW_GAME) game_restart_timer();
  if (game_screen_state == SCREEN_QUIT_CONFIRM) menu_yes_no_choice = 0;
  if (game_screen_state == SCREEN_HIGH_SCORES) hiscore_shown_row = 0;  // the loaded table's list
  // Makes the next visit start at the first item, whatever the other screens left in menu_cursor.
  menu_main_fresh = -1;
}

void menu_new_game() {
  menu_draw_new_game_items();
  menu_move_cursor(0, 5);
  const bool enter = game_key_state[DIK_RETURN] == 1;
  const bool left = game_key_state[DIK_LEFT] == 1, right = game_key_state[DIK_RIGHT] == 1;
  // Left and Right work like Enter on these items, Back included; starting a game and opening the
  // key help need Enter itself.
  const bool sideways_item = menu_cursor == NEW_TABLE || menu_cursor == NEW_PLAYERS ||
                             menu_cursor == NEW_MODE || menu_cursor == NEW_BACK;
  if (!enter && !(sideways_item && (left || right))) return;
  game_play_menu_click();
  switch (menu_cursor) {
    // Only Left by itself steps back; Enter, Right, or Left together with either steps forward.
    case NEW_TABLE: menu_step_table_choice(left && !enter && !right ? -1 : 1); break;
    case NEW_BACK:
      menu_cursor = 0;
      game_screen_state = SCREEN_MAIN_MENU;
      break;
    case NEW_KEY_HELP:
      if (!enter) break;
      menu_cursor = 0;
      game_screen_state = SCREEN_KEY_HELP;
      break;
    case NEW_START:
      if (enter) game_start_game();
      break;
    default: break;
  }
  // Uses up the press: an entry stays 1 while its key is held, so the table would otherwise step
  // every frame, and the screen just opened could take the same Enter.
  game_key_state[DIK_RETURN] = game_key_state[DIK_LEFT] = game_key_state[DIK_RIGHT] = 0;
}

void menu_confirm_quit() {
  if (!menu_ask_yes_no(cfg_language_text(CFG_TEXT_ARE_YOU_SURE), 100.0f)) return;
  if (menu_yes_no_choice == 0)
    game_quit = 1;
  else
    game_screen_state = SCREEN_MAIN_MENU;
  menu_yes_no_choice = 0;
}

int menu_confirm_abort_game() {
  if (!menu_ask_yes_no(cfg_language_text(CFG_TEXT_ARE_YOU_SURE), 100.0f))
    return MENU_ABORT_UNDECIDED;
  return menu_yes_no_choice == 0 ? MENU_ABORT_YES : MENU_ABORT_NO;
}

void menu_key_help() {
  menu_draw_key_panel();
  menu_draw_back_below(275.0f);
  if (menu_take_key(DIK_RETURN)) game_screen_state = SCREEN_NEW_GAME;
}

void menu_text_page() {
  menu_draw_text_lines();
  menu_draw_back_below(325.0f);
  if (menu_take_key(DIK_RETURN)) game_screen_state = SCREEN_MAIN_MENU;
}
