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
// The glass picture's glow copy into its texture slot, as the start-up assets make it: the square
// RGBA picture of edge x edge pixels, its colours cubed in place so that only its bright parts
// glow.
void game_load_glass_glow(uint8_t* rgba, int32_t edge);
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
// Milliseconds of the calendar clock (seconds since the epoch x 1000 plus the milliseconds of
// the second), wrapped to 32 bits, by which the message overlay of play shows every two minutes;
// tests put a scripted clock here.
extern uint32_t (*game_overlay_clock)();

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

// The slots of cfg_keys, in the order of the KEYS line.
constexpr int CFG_KEY_LEFT_FLIPPER = 0;
constexpr int CFG_KEY_RIGHT_FLIPPER = 1;
constexpr int CFG_KEY_LAUNCH = 2;
constexpr int CFG_KEY_FIRST_NUDGE = 3;
constexpr int CFG_KEY_SECOND_NUDGE = 4;
constexpr int CFG_KEY_THIRD_NUDGE = 5;
constexpr int CFG_KEY_COUNT = 6;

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

// The language text slots the game shows, named for what each text is. A slot is not the
// text's place in the file: the language file's reader places them by its own table.
// The main menu and the new-game menu.
constexpr int CFG_TEXT_NEW_GAME = 0;  // also the new-game menu's start item
constexpr int CFG_TEXT_HIGH_SCORES = 5;
constexpr int CFG_TEXT_OPTIONS = 36;  // also the key panel's "%s : F7" line
constexpr int CFG_TEXT_TEXT_PAGE = 56;
constexpr int CFG_TEXT_PICTURE_PAGE = 59;
constexpr int CFG_TEXT_QUIT = 10;
constexpr int CFG_TEXT_TABLE = 3;    // followed by the table's title
constexpr int CFG_TEXT_PLAYERS = 2;  // followed by the number of players
constexpr int CFG_TEXT_MODE = 4;     // followed by the first mode name
constexpr int CFG_TEXT_KEY_HELP = 53;
constexpr int CFG_TEXT_BACK = 9;  // the back item of every screen that has one
// Questions and their answers.
constexpr int CFG_TEXT_ARE_YOU_SURE = 23;  // the quit confirmation and the abort question
constexpr int CFG_TEXT_PLAY_AGAIN = 13;
constexpr int CFG_TEXT_UPLOAD_QUESTION = 65;
constexpr int CFG_TEXT_YES = 14;
constexpr int CFG_TEXT_NO = 15;
// The options screen.
constexpr int CFG_TEXT_SOUND = 37;             // followed by the sound word
constexpr int CFG_TEXT_DETAILS_OFF = 42;       // DETAILS 0
constexpr int CFG_TEXT_DETAILS_ON = 43;        // any other DETAILS
constexpr int CFG_TEXT_TEXTURES_ON = 44;       // TEXTURING 1
constexpr int CFG_TEXT_TEXTURES_OFF = 45;      // any other TEXTURING
constexpr int CFG_TEXT_GLOW_HIGH = 57;         // GLOW 2
constexpr int CFG_TEXT_GLOW_LOW = 60;          // GLOW 1
constexpr int CFG_TEXT_GLOW_OFF = 58;          // any other GLOW
constexpr int CFG_TEXT_VOLUME = 46;            // followed by the volume
constexpr int CFG_TEXT_AUTOCOMMIT_SCORE = 66;  // followed by the upload word
constexpr int CFG_TEXT_REDEFINE_KEYS = 72;     // also the key redefinition's heading
// The key redefinition's rows, one per slot of cfg_keys.
constexpr int CFG_TEXT_REDEFINE_LEFT_FLIPPER = 69;
constexpr int CFG_TEXT_REDEFINE_RIGHT_FLIPPER = 70;
constexpr int CFG_TEXT_REDEFINE_LAUNCH = 71;
constexpr int CFG_TEXT_REDEFINE_FIRST_NUDGE = 73;
constexpr int CFG_TEXT_REDEFINE_SECOND_NUDGE = 74;
constexpr int CFG_TEXT_REDEFINE_THIRD_NUDGE = 76;
// The key panel's lines, each followed by the keys it names where it names any.
constexpr int CFG_TEXT_KEY_PANEL_LEFT_FLIPPER = 47;
constexpr int CFG_TEXT_KEY_PANEL_RIGHT_FLIPPER = 48;
constexpr int CFG_TEXT_KEY_PANEL_NUDGES = 49;
constexpr int CFG_TEXT_KEY_PANEL_LAUNCH = 50;
constexpr int CFG_TEXT_KEY_PANEL_CAMERA = 51;
constexpr int CFG_TEXT_KEY_PANEL_SLOPE = 52;
constexpr int CFG_TEXT_KEY_PANEL_SCREENSHOT = 77;
// Play, game over and the screens around them.
constexpr int CFG_TEXT_BALL_NUMBER = 17;  // the display's player row: "%s %d" with the balls used
constexpr int CFG_TEXT_MATCH = 41;        // the display's match row
constexpr int CFG_TEXT_GAME_OVER = 22;
constexpr int CFG_TEXT_LOADING = 26;
constexpr int CFG_TEXT_ENTER_NAME = 33;  // the name entry's heading
constexpr int CFG_TEXT_UPLOAD_FAILED = 67;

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
