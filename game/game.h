// The game library's public header: the window and keyboard, the main function with its loop,
// asset loading, the frame timing, the play frame and its scene passes, settings, folders and
// parameter files, language texts, high scores and their screens, the score upload, and the
// shared screen state.
#pragma once

#include "game/cfg_folders.h"
#include "game/cfg_language.h"
#include "game/cfg_params.h"
#include "game/cfg_settings.h"
#include "game/game_assets.h"
#include "game/game_files.h"
#include "game/game_frame.h"
#include "game/game_loop.h"
#include "game/game_main.h"
#include "game/game_passes.h"
#include "game/game_play.h"
#include "game/game_screens.h"
#include "game/game_tables.h"
#include "game/gameover_screen.h"
#include "game/hiscore_screens.h"
#include "game/hiscore_store.h"
#include "game/intro_slides.h"
#include "game/intro_title.h"
#include "game/menu_draw.h"
#include "game/menu_exit_slide.h"
#include "game/menu_keys.h"
#include "game/menu_options.h"
#include "game/menu_screens.h"
#include "game/net_upload.h"
#include "game/title_glyphs.h"
#include "game/win_keyboard.h"
#include "game/win_main.h"
