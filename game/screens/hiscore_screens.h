// The high-score screen and the name entry that follows a listed score at game over, with the
// upload queue the name entry fills for the game-over screen.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "game/screens/hiscore_store.h"

constexpr int NET_UPLOAD_CAPACITY = 4;  // one queued score per player
constexpr int NET_UPLOAD_NAME_SIZE = 512;

extern char hiscore_player_name[512];  // whose score is entered
extern char hiscore_typed_name[HISCORE_NAME_LENGTH + 1];
extern int32_t hiscore_entry_done;  // 1 once Enter stored the name
// The catalogue row whose list the high-score screen shows once the player has stepped to it
// with Left or Right; 0 shows the loaded table's, as the screen opens.
extern int32_t hiscore_shown_row;

extern int32_t net_upload_count;  // index of the last queued entry, -1 when empty
extern char net_upload_names[NET_UPLOAD_CAPACITY][NET_UPLOAD_NAME_SIZE];
extern int32_t net_upload_scores[NET_UPLOAD_CAPACITY];

// The high-score screen of catalogue row n, once per frame: Right and Left step to the next and
// the previous table's list at once, without loading that table (the table behind the screen goes
// on playing); Enter goes back to the main menu.
void hiscore_show_table(int n);
// The name entry for catalogue row n, once per frame: prepares the blank entry, takes the typed
// letters and digits, Backspace or Left, and Enter, which stores the list, queues the upload and
// goes back to the game-over screen.
void hiscore_enter_name(int n);

// The parts of the name entry without the drawing.
void hiscore_prepare_entry(int n);
void hiscore_read_entry_keys(int n);
void hiscore_finish_entry();
