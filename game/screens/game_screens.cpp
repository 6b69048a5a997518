#include "game/screens/game_screens.h"

#include "game/config/cfg_settings.h"
#include "sound/sound.h"

int32_t game_screen_state = SCREEN_MAIN_MENU;
float game_ui_scale = 1.0f;
SoundEffect* snd_fx_flips = nullptr;

void game_play_menu_click() {
  if (cfg_sound_card == 1 && snd_fx_flips) snd_play_effect(snd_fx_flips, 0);
}
