// The high-score screen and the name entry: their keys and the upload queue.
#include "game/screens/hiscore_screens.h"

#include <cctype>
#include <cstring>

#include "game/config/cfg_folders.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_draw.h"
#include "game/shell/win_keyboard.h"
#include "table/scene/table.h"

namespace {

bool hiscore_key_pressed(int code) { return game_key_state[code] == 1; }

bool hiscore_rank_is_listed() {
  return hiscore_new_rank >= 0 && hiscore_new_rank < HISCORE_ENTRY_COUNT;
}

// The new entry shows the name as typed so far.
void hiscore_write_typed_name() {
  hiscore_typed_name[hiscore_typed_length] = '\0';
  if (!hiscore_rank_is_listed()) return;
  char* name = hiscore_list[hiscore_new_rank].name;
  std::memset(name, 0, HISCORE_NAME_LENGTH);
  std::memcpy(name, hiscore_typed_name, static_cast<size_t>(hiscore_typed_length));
}

void hiscore_type_last_key() {
  if (!win_last_key_printable) return;
  int c = std::toupper(win_last_key & 0xFF);
  bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (allowed && hiscore_typed_length < HISCORE_NAME_LENGTH) {
    hiscore_typed_name[hiscore_typed_length++] = static_cast<char>(c);
  }
  win_last_key_printable = 0;
  hiscore_write_typed_name();
}

void hiscore_erase_last_character() {
  if (hiscore_typed_length < 1) return;
  if (!hiscore_key_pressed(DIK_BACK) && !hiscore_key_pressed(DIK_LEFT)) return;
  game_key_state[DIK_BACK] = 0;
  game_key_state[DIK_LEFT] = 0;
  game_play_menu_click();
  hiscore_typed_length--;
  hiscore_write_typed_name();
}

// A step wraps around the catalogue. The list comes from the store: loading the table behind
// it would hold the step up for a table load.
void hiscore_step_shown_table(int n) {
  const bool right = hiscore_key_pressed(DIK_RIGHT), left = hiscore_key_pressed(DIK_LEFT);
  if (!right && !left) return;
  game_key_state[DIK_RIGHT] = game_key_state[DIK_LEFT] = 0;
  game_play_menu_click();
  if (table_count < 1) return;
  const int shown = hiscore_shown_row > 0 ? hiscore_shown_row : n;
  const int step = right && !left ? 1 : left && !right ? -1 : 0;
  hiscore_shown_row = ((shown - 1 + step) % table_count + table_count) % table_count + 1;
}

void hiscore_store_on_enter(int n) {
  if (!hiscore_key_pressed(DIK_RETURN)) return;
  game_key_state[DIK_RETURN] = 0;
  game_play_menu_click();
  hiscore_put_table(n);
  // Saved now, not only at exit, so that a crash later in the session keeps the name.
  cfg_write_high_scores();
  hiscore_entry_done = 1;
}

}  // namespace

void hiscore_prepare_entry(int n) {
  hiscore_get_table(n);
  hiscore_new_rank = hiscore_rank();
  hiscore_insert_blank();
  hiscore_typed_length = 0;
  hiscore_write_typed_name();
  hiscore_entry_started = 1;
  hiscore_entry_done = 0;
  // The keys of play (a flipper key held or tapped as the last ball drained) are no letters of
  // the name.
  win_forget_typed_keys();
}

void hiscore_read_entry_keys(int n) {
  if (hiscore_entry_done) return;
  hiscore_type_last_key();
  hiscore_erase_last_character();
  hiscore_store_on_enter(n);
}

void hiscore_finish_entry() {
  if (!hiscore_entry_done) return;
  if (net_upload_count >= 0 && net_upload_count < NET_UPLOAD_CAPACITY) {
    const char* name = hiscore_rank_is_listed() ? hiscore_list[hiscore_new_rank].name : "";
    std::memset(net_upload_names[net_upload_count], 0, NET_UPLOAD_NAME_SIZE);
    std::strncpy(net_upload_names[net_upload_count], name, HISCORE_NAME_SIZE - 1);
    net_upload_scores[net_upload_count] = hiscore_current_score;
  }
  game_screen_state = SCREEN_GAME_OVER;
}

void hiscore_enter_name(int n) {
  if (!hiscore_entry_started) hiscore_prepare_entry(n);
  hiscore_draw_entry_screen();
  hiscore_read_entry_keys(n);
  hiscore_finish_entry();
}

void hiscore_show_table(int n) {
  hiscore_step_shown_table(n);
  const int shown =
      hiscore_shown_row > 0 && hiscore_shown_row <= table_count ? hiscore_shown_row : n;
  hiscore_get_table(shown);
  hiscore_draw_table_screen(shown);
  // The working copy stays the loaded table's, which a game on it starts from.
  if (shown != n) hiscore_get_table(n);
  if (!hiscore_key_pressed(DIK_RETURN)) return;
  game_key_state[DIK_RETURN] = 0;
  game_play_menu_click();
  game_screen_state = SCREEN_MAIN_MENU;
}
