// The game-over screen over the orbiting table: each player's score is placed in the table's
// list (a listed score goes to the name entry and is queued for the score server), the queue is
// sent as AUTOCOMMITSCORE says (1 always, 2 after asking, 0 never) with a message when sending
// failed, and the player is asked whether to play the same table again.
#pragma once

#include <cstdint>

extern int32_t menu_upload_pending;  // 1 when queued scores wait to be sent
extern int32_t menu_message_frames;  // frames the failure message still shows
extern const char* menu_message_text;

// One frame of the screen; n is the loaded table's number (game_loaded_table).
void menu_game_over(int n);
// Sends every queued score with the code of table n; false when the last one failed.
bool menu_send_queued_scores(int n);
// Play again on the table chosen for the game that ended; its sounds and song stay.
void menu_play_again();
