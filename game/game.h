// The game library's public header: settings, folders and parameter files, language texts, high
// scores and their screens, the score upload, and the shared screen state.
#pragma once

#include "game/cfg_folders.h"
#include "game/cfg_language.h"
#include "game/cfg_params.h"
#include "game/cfg_settings.h"
#include "game/game_files.h"
#include "game/game_screens.h"
#include "game/hiscore_screens.h"
#include "game/hiscore_store.h"
#include "game/intro_slides.h"
#include "game/net_upload.h"
#include "game/win_keyboard.h"
