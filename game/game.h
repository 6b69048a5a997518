// The game library's face: what the program, the tests above the library, the benchmark and the
// fuzzers call. The program's entry and exit status; the game's life a step at a time, as the
// in-process runs drive it; the screen state and what the menus and the name entry show; the
// settings, data texts and high-score file the readers take; and the main menu's title. The
// rest of the game is its own, declared in the headers of its concept folders.
//
// Sections:
//   The shell: the window, its entry point and the keyboard state
//   The game's life: start-up, the main loop, tables, frame timing and shutdown
//   The screens: the state machine's states and what the menus and the name entry show
//   Settings, folders and data texts
//   The high-score file
//   The main menu's title
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dinput8.h"  // the DIK_* codes that index game_key_state
#include "platform/win32.h"

// ---- The shell ----------------------------------------------------------------------------------

extern HWND win_window;

// The program's entry; returns 0.
int win_main(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command);

// The game's life after the window exists, called once by win_main; replaceable by tests that
// drive the shell alone.
extern void (*win_game_main)();

constexpr int GAME_KEY_STATE_COUNT = 512;  // entries 0 to 255 are DirectInput scan codes

// 1 while a key is down after its press; a screen consumes a press by writing 0.
extern int32_t game_key_state[GAME_KEY_STATE_COUNT];

// ---- The game's life ----------------------------------------------------------------------------

// Exit status of the program: non-zero when start-up failed (no device, no table).
extern int32_t game_exit_status;

void game_main();

// The parts of game_main, in their order (tests run them one by one).
// Start-up up to the device; false when the device could not be made (the troubleshooting page
// was written and handed to the desktop).
bool game_start_up();
// Assets, the first table, the sounds and the timer: the main loop may start.
bool game_load_first_table();
void game_shut_down();

// One main-loop iteration; false once the loop ends.
bool game_run_iteration();
// A new game on the table chosen (game_table_choice), as the new-game screen starts one.
void game_start_game();

extern int32_t game_loaded_table;  // 1-based number of the loaded table
extern int32_t game_table_choice;  // 0-based catalogue row chosen for the next game

// Loads table number n (1-based); false, with a diagnostic, when it cannot be played.
bool game_table_load(int n);
void game_table_unload();

// The frame timing: the step in 17 ms units smoothed over frames, and the smoothed steps not yet
// turned into rules ticks.
extern float game_frame_step;
extern float game_tick_accumulator;

// The performance counter the timing reads; tests put a scripted clock here.
extern BOOL (*game_read_counter)(LARGE_INTEGER* count);
extern BOOL (*game_read_frequency)(LARGE_INTEGER* frequency);

// The play frame's state back to its start-up values (a new process).
void game_reset_play_state();

// Whether a ball has drained past the flippers, left of the launch lane, as the play frame
// tells a lost ball.
struct BallRecord;
bool game_ball_drained(const BallRecord& ball);

// Every global of the game back to its start value, as a new process has it; runs after the
// game's shutdown, which releases the devices' objects the globals name.
void game_reset_state();

// ---- The screens --------------------------------------------------------------------------------

// The screen state machine's state, one of these codes.
extern int32_t game_screen_state;
constexpr int32_t SCREEN_MAIN_MENU = 0;
constexpr int32_t SCREEN_NEW_GAME = 1;
constexpr int32_t SCREEN_PLAY = 2;
constexpr int32_t SCREEN_HIGH_SCORES = 3;
constexpr int32_t SCREEN_GAME_OVER = 4;
constexpr int32_t SCREEN_NAME_ENTRY = 5;
constexpr int32_t SCREEN_OPTIONS = 6;
constexpr int32_t SCREEN_QUIT_CONFIRM = 7;
constexpr int32_t SCREEN_KEY_HELP = 8;
constexpr int32_t SCREEN_TEXT_PAGE = 17;
constexpr int32_t SCREEN_PICTURE_PAGE = 24;
constexpr int32_t SCREEN_REDEFINE_KEYS = 666;
constexpr int32_t SCREEN_REDEFINE_KEYS_IN_GAME = 6666;

extern int32_t menu_cursor;
extern int32_t menu_game_over_phase;
extern int32_t menu_yes_no_choice;  // 0 the left answer (yes), 1 the right one (no)
extern int32_t game_match_shown;    // the match draw's result on the display

// The name entry of a listed score.
extern int32_t hiscore_current_score;  // the score being placed
extern int32_t hiscore_typed_length;
extern int32_t hiscore_entry_started;  // 0 until the entry is prepared

// ---- Settings, folders and data texts -----------------------------------------------------------

constexpr int CFG_KEY_COUNT = 6;  // left flipper, right flipper, launch, three nudges

extern int32_t cfg_texturing;            // 0 or 1
extern int32_t cfg_glow;                 // 0, 1 or 2 glow passes
extern int32_t cfg_keys[CFG_KEY_COUNT];  // DirectInput scan codes

// The values before any file is read.
void cfg_set_builtin_settings();
// Reads "%ssettings3d.txt" of cfg_save_path by position; missing values leave the rest as they
// were.
void cfg_read_settings();
// The file's text for the current values, as the settings are written at exit.
int cfg_format_settings(char* text, int size);

// Paths are texts of at most CFG_PATH_SIZE - 1 characters ending with a slash.
constexpr int CFG_PATH_SIZE = 512;
extern char cfg_save_path[CFG_PATH_SIZE];     // settings3d.txt, highscores.dat
extern char cfg_capture_path[CFG_PATH_SIZE];  // screenshots

constexpr int CFG_TEXT_SLOTS = 79;

// Reads the 132 texts of one language file in their fixed order; a file with fewer fills what
// it can. False when the file does not open.
bool cfg_read_language_file(const char* path);
void cfg_free_texts();
// Language text N, never null ("" for an empty or unknown slot).
const char* cfg_language_text(int n);

// Reads "data/txt/params.txt"; a missing file or missing values leave the rest as they were
// (the physics values start with their built-in values), with one diagnostic.
void cfg_read_params();
// Reads "data/txt/present.txt"; a count above 16 keeps 16 (one diagnostic), and the count
// becomes the number of names actually read.
void cfg_read_present_list();

// ---- The high-score file ------------------------------------------------------------------------

constexpr int HISCORE_SLOT_COUNT = 64;   // one slot per table number 0 to 63
constexpr int HISCORE_ENTRY_COUNT = 10;  // entries per slot, highest first
constexpr int HISCORE_ENTRY_BYTES = 20;  // 16 name bytes and a 32-bit little-endian score
constexpr int HISCORE_FILE_BYTES = HISCORE_SLOT_COUNT * HISCORE_ENTRY_COUNT * HISCORE_ENTRY_BYTES;

// Reads the whole records of an image of size bytes into the store, slot after slot (a short
// image fills only its first records). A name without its end is cut to 15 characters and a slot
// out of rank order is put in order. Returns what was wrong with the image, or null when it is
// sound.
const char* hiscore_decode_store(const uint8_t* bytes, size_t size);

enum HiscoreFileState {
  HISCORE_FILE_READ,        // read, or damaged and mended (the damaged copy kept as path.bad)
  HISCORE_FILE_MISSING,     // no such file: it may be created
  HISCORE_FILE_LEFT_ALONE,  // there but unreadable, or damaged and not set aside: never write it
};

// Reads highscores.dat into the store. A file of the wrong size or damaged is kept beside it as
// path + ".bad", its whole records read over the defaults, and the mended store written in its
// place. A file that cannot be read is left as it is and the store keeps its values. One
// diagnostic for either.
HiscoreFileState hiscore_load_file(const char* path);

// ---- The main menu's title ----------------------------------------------------------------------

// Builds the title mesh, its buffers and pictures. Without the title font the main menu has no
// 3D title (one diagnostic).
void intro_build_title();
// Safe when the title was never built or is already released.
void intro_free_title();
