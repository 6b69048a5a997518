// The screen state machine's table, one row per state in order of its code: the background it
// draws over, where Escape leads, and the screen's own frame. A state with no row clears the
// screen and draws nothing over it; Escape leaves it where it is.
#include "game/screens/game_screens.h"

#include "game/screens/gameover_screen.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/menu_options.h"
#include "game/screens/menu_screens.h"
#include "game/slides/game_slides.h"
#include "game/title/intro_title.h"
#include "sound/sound.h"

namespace {

using enum ScreenBackground;

void game_draw_main_menu(int) {
  intro_draw_title();
  menu_main();
}

// Ordered by screen code. Escape leaves the main menu and the quit question for the quit question
// without taking the key; the screens of a game in progress keep their state under it (play asks
// the abort question instead).
const ScreenProperties game_screen_table[] = {
    {SCREEN_MAIN_MENU, ATTRACT, SCREEN_QUIT_CONFIRM, true, true, game_draw_main_menu},
    {SCREEN_NEW_GAME, MENU_FRAME, SCREEN_MAIN_MENU, false, false, [](int) { menu_new_game(); }},
    {SCREEN_PLAY, PLAY, SCREEN_PLAY, false, false, nullptr},
    {SCREEN_HIGH_SCORES, ATTRACT, SCREEN_MAIN_MENU, false, true, hiscore_show_table},
    {SCREEN_GAME_OVER, MENU_FRAME, SCREEN_GAME_OVER, false, false, menu_game_over},
    {SCREEN_NAME_ENTRY, MENU_FRAME, SCREEN_NAME_ENTRY, false, false, hiscore_enter_name},
    {SCREEN_OPTIONS, ATTRACT, SCREEN_MAIN_MENU, false, true, [](int) { menu_options(0); }},
    {SCREEN_QUIT_CONFIRM, ATTRACT, SCREEN_QUIT_CONFIRM, true, false,
     [](int) { menu_confirm_quit(); }},
    {SCREEN_KEY_HELP, MENU_FRAME, SCREEN_NEW_GAME, false, false, [](int) { menu_key_help(); }},
    {SCREEN_TEXT_PAGE, ATTRACT, SCREEN_MAIN_MENU, false, true, [](int) { menu_text_page(); }},
    {SCREEN_PICTURE_PAGE, ATTRACT, SCREEN_MAIN_MENU, false, false,
     [](int) { game_draw_picture_page(); }},
    {SCREEN_REDEFINE_KEYS, ATTRACT, SCREEN_OPTIONS, false, true, [](int) { menu_redefine_keys(); }},
    {SCREEN_REDEFINE_KEYS_IN_GAME, PLAY, SCREEN_PLAY, false, false, nullptr},
};

}  // namespace

ScreenProperties game_screen_properties(int32_t state) {
  for (const ScreenProperties& screen : game_screen_table) {
    if (screen.state == state) return screen;
  }
  return {state, CLEAR, state, false, false, nullptr};
}

void game_play_menu_click() { snd_play_effect(snd_fx_flips, 0); }
