// The game folder named by ".\repertoire.ini" and the folders made inside it (captures, saves,
// saves/tables), the first-run files, and the installation's own settings of the score upload.
// Paths are texts of at most CFG_PATH_SIZE - 1 characters ending with a slash.
#pragma once

#include "game/game.h"

constexpr int CFG_UPLOAD_KEY_LENGTH = 7;

extern char cfg_start_folder[CFG_PATH_SIZE];  // the working folder when the game starts
extern char cfg_cache_path[CFG_PATH_SIZE];    // the picture cache, one folder per table

// What a Windows drive root ("C:\", or a leading separator) stands for here: the one drive is
// the root file system. Tests point it at a folder of their own.
extern char cfg_root_folder[CFG_PATH_SIZE];

// The score upload's login name, password and 7-byte scramble key: settings of the
// installation (section "Upload" of repertoire.ini, keys Login, Password and Key), never text
// shown or logged. The login name defaults to "zavtcp".
extern char cfg_login_name[64];
extern char cfg_login_password[64];
extern char cfg_upload_key[CFG_UPLOAD_KEY_LENGTH + 1];

// Reads repertoire.ini, makes the game folder with its captures, saves and saves/tables
// folders, sets the three paths, loads highscores.dat (or creates it from hiscore_store) and
// writes the first-run settings when settings3d.txt is missing. The working folder is the start
// folder again afterwards.
void cfg_init_folders();

// Writes the store to "%shighscores.dat" of cfg_save_path (after a name entry and at exit); false
// when it could not, and without writing when the folders are not set up or the file was there
// at start-up but could not be read (it is never written over then).
bool cfg_write_high_scores();
// Set when highscores.dat is there but could not be read: the session plays on the scores in
// memory and never writes them over the file, which may still hold every score of earlier runs.
extern bool cfg_high_scores_left_alone;

// The game folder for a GamePath text: slashes for backslashes, drive roots through
// cfg_root_folder, a final slash added when missing. False (and the text untouched) when the
// folder would leave no room in the paths formed from it.
bool cfg_game_folder_from(const char* game_path, char* folder, int size);
