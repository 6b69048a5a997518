// Every mutable global of the game, with its start value, and game_reset_state, which puts each
// back to it. Textures, sounds, effects and the window are the game's shutdown's to release: the
// reset runs after it, gives the handles their start values and frees only what the globals hold
// on the heap (language texts, slide pictures, the logo's meshes and paths, the buffers' copies).
#include <cstdio>
#include <cstdlib>

#include "engine/lib3d.h"
#include "game/config/cfg_folders.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_params.h"
#include "game/config/cfg_settings.h"
#include "game/config/game_files.h"
#include "game/frames/game_attract.h"
#include "game/frames/game_overlay.h"
#include "game/frames/game_play.h"
#include "game/game.h"
#include "game/intro/intro_bolts.h"
#include "game/intro/intro_logo.h"
#include "game/intro/intro_paths.h"
#include "game/loop/game_assets.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_main.h"
#include "game/net/net_upload.h"
#include "game/screens/game_screens.h"
#include "game/screens/gameover_screen.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/hiscore_store.h"
#include "game/screens/menu_keys.h"
#include "game/screens/menu_options.h"
#include "game/screens/menu_screens.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"
#include "game/slides/game_slides.h"
#include "game/slides/intro_slides.h"
#include "game/slides/menu_exit_slide.h"
#include "game/title/intro_title.h"
#include "platform/library_state.h"
#include "sound/sound.h"

namespace {

// Null is accepted, since the tube's mesh pointers hold null until the intro is built.
// mesh_destroy takes the object itself, so the test must come before the dereference, and what the
// mesh holds is released before delete frees the object. The pointer is a copy: the caller's
// global keeps the old address until it is overwritten.
void game_delete_mesh(MeshObject* mesh) {
  if (mesh) mesh_destroy(*mesh);
  delete mesh;
}

}  // namespace

// ---- The shell (shell/) -------------------------------------------------------------------------
VELLORAN_STATE(game) HWND win_window = nullptr;
VELLORAN_STATE(game) int32_t win_width = 1024, win_height = 768;
VELLORAN_STATE(game) char win_title[64] = "";
VELLORAN_STATE(game) int32_t win_mouse_left = 0, win_mouse_right = 0;
VELLORAN_STATE(game) int32_t win_active_state = 0;
VELLORAN_STATE(game) IDirectInput8* win_input = nullptr;
VELLORAN_STATE(game) IDirectInputDevice8* win_keyboard = nullptr;
VELLORAN_STATE(game) uint8_t game_audio_active = 1;
VELLORAN_STATE(game) int32_t win_close_requested = 0;
VELLORAN_STATE(game) MSG win_last_message = {};
// Called through a pointer so that another entry can take its place; the reset puts game_main
// back.
VELLORAN_STATE(game) void (*win_game_main)() = game_main;
// An array without an initialiser starts as zeros here, because the language clears variables at
// namespace scope. The other bare arrays in this file rely on the same rule.
VELLORAN_STATE(game) char win_adapter_name[WIN_ADAPTER_NAME_SIZE];

VELLORAN_STATE(game) int32_t game_key_state[GAME_KEY_STATE_COUNT];
VELLORAN_STATE(game) int32_t win_last_key = 0;
VELLORAN_STATE(game) uint8_t win_last_key_printable = 0;
// This array is sized for virtual key codes, the two after it for scan codes. The numberings
// differ, so an index into one does not fit the others.
VELLORAN_STATE(game) bool win_key_held_from_before[WIN_VIRTUAL_KEY_COUNT];
VELLORAN_STATE(game) bool win_pressed_this_poll[WIN_SCAN_CODE_COUNT];
VELLORAN_STATE(game) bool win_release_pending[WIN_SCAN_CODE_COUNT];

// ---- The game's life, assets, tables and frame timing (loop/) -----------------------------------
VELLORAN_STATE(game) int32_t game_loaded_table = 1;
VELLORAN_STATE(game) int32_t game_quit = 0;
VELLORAN_STATE(game) int32_t game_abort_question = 0;
VELLORAN_STATE(game) int32_t game_reload_table = 0;
VELLORAN_STATE(game) int32_t game_table_choice = 0;
VELLORAN_STATE(game) int32_t game_options_open = 0;
VELLORAN_STATE(game) int32_t game_music_enabled = 1;
VELLORAN_STATE(game) float game_music_fade_step = 0.05f;
VELLORAN_STATE(game) int32_t menu_cursor = 0;
VELLORAN_STATE(game) int32_t menu_game_over_phase = 0;
VELLORAN_STATE(game) int32_t game_attract_frame_count = 0;
VELLORAN_STATE(game) int32_t game_exit_status = 0;
// Null at the start, unlike the other function pointers in this file, so it must be tested before
// a call.
VELLORAN_STATE(game) void (*game_trace)(const char* step) = nullptr;

// The frequency starts at 1 and not 0, so dividing a count by it is defined even before the real
// frequency has been read.
VELLORAN_STATE(game) int64_t game_timer_frequency = 1, game_timer_start = 0;
VELLORAN_STATE(game) float game_frame_step = 1.0f;
VELLORAN_STATE(game) float game_tick_accumulator = 0.0f;
VELLORAN_STATE(game) float game_cycle_timer = 0.0f;
VELLORAN_STATE(game) float game_paused_time = 0.0f;
// The counter and the frequency are replaced as a pair, for example by a clock under a test's
// control: a count only becomes a time when divided by the frequency of the same clock.
VELLORAN_STATE(game) BOOL (*game_read_counter)(LARGE_INTEGER* count) = QueryPerformanceCounter;
VELLORAN_STATE(game)
BOOL (*game_read_frequency)(LARGE_INTEGER* frequency) = QueryPerformanceFrequency;

// ---- The frame drivers and their scene passes (frames/) -----------------------------------------
VELLORAN_STATE(game) int32_t game_flip_sound_delay = 0;
VELLORAN_STATE(game) int32_t game_tilt_counter = 0;
VELLORAN_STATE(game) int32_t game_nudge_delay = 0;
VELLORAN_STATE(game) int32_t game_kick_delays[4] = {};
VELLORAN_STATE(game) int32_t game_match_number = 0;
VELLORAN_STATE(game) int32_t game_match_index = 0, game_match_ticks = 0, game_match_running = 0;
// Starts at -1, which no count of steps taken can reach, so it stays distinct from zero steps.
VELLORAN_STATE(game) int32_t game_match_steps = -1;
VELLORAN_STATE(game) int32_t game_match_shown = 0, game_match_blink = 0;
VELLORAN_STATE(game) float game_inclination = 0.0f;
VELLORAN_STATE(game) float game_camera_distance = 600.0f;
VELLORAN_STATE(game) int32_t game_camera_follow = 0, game_camera_view = 0;
VELLORAN_STATE(game) int32_t game_show_key_panel = 0, game_menu_delay = 0;
// Player and stopper belong together: if only one is replaced, effects start in one place and are
// stopped in another.
VELLORAN_STATE(game) void (*game_effect_player)(SoundEffect* effect, int loop) = snd_play_effect;
VELLORAN_STATE(game) void (*game_effect_stopper)(SoundEffect* effect) = snd_stop_effect;

VELLORAN_STATE(game) int32_t game_autopilot_left = 0, game_autopilot_right = 0;

VELLORAN_STATE(game) GameOverlayTimer game_overlay_timer;
VELLORAN_STATE(game) bool game_overlay_font_built = false;
VELLORAN_STATE(game) uint32_t (*game_overlay_clock)() = game_calendar_milliseconds;

// ---- The screens, the high scores and the score upload (screens/, net/) -------------------------
VELLORAN_STATE(game) int32_t game_screen_state = SCREEN_MAIN_MENU;
VELLORAN_STATE(game) float game_ui_scale = 1.0f;

VELLORAN_STATE(game) int32_t menu_upload_pending = 0;
VELLORAN_STATE(game) int32_t menu_message_frames = 0;
// This pointer owns nothing. The reset puts the start address back without a free, so a heap
// string stored here would be lost.
VELLORAN_STATE(game) const char* menu_message_text = "";

VELLORAN_STATE(game) char hiscore_player_name[512] = "";
// The extra character holds the terminating zero, so hiscore_typed_length may reach
// HISCORE_NAME_LENGTH but not pass it.
VELLORAN_STATE(game) char hiscore_typed_name[HISCORE_NAME_LENGTH + 1] = "";
VELLORAN_STATE(game) int32_t hiscore_typed_length = 0;
VELLORAN_STATE(game) int32_t hiscore_entry_started = 0;
VELLORAN_STATE(game) int32_t hiscore_entry_done = 0;
VELLORAN_STATE(game) int32_t hiscore_shown_row = 0;

// A loop that runs while its index is below the count does nothing at -1, just as at 0; only a
// direct comparison tells the two apart.
VELLORAN_STATE(game) int32_t net_upload_count = -1;
VELLORAN_STATE(game) char net_upload_names[NET_UPLOAD_CAPACITY][NET_UPLOAD_NAME_SIZE];
VELLORAN_STATE(game) int32_t net_upload_scores[NET_UPLOAD_CAPACITY];

// Each row of the store has as many entries as hiscore_list, so one whole row fits the list.
VELLORAN_STATE(game) HighScoreEntry hiscore_store[HISCORE_SLOT_COUNT][HISCORE_ENTRY_COUNT];
VELLORAN_STATE(game) HighScoreEntry hiscore_list[HISCORE_ENTRY_COUNT];
VELLORAN_STATE(game) int32_t hiscore_current_score = 0;
VELLORAN_STATE(game) int32_t hiscore_new_rank = 0;

VELLORAN_STATE(game) int32_t menu_refused_key = -1;
VELLORAN_STATE(game) int32_t menu_refused_action = -1;
VELLORAN_STATE(game) int32_t menu_refused_frames = 0;
VELLORAN_STATE(game) char menu_key_name_text[MENU_KEY_NAME_SIZE];

VELLORAN_STATE(game) int32_t menu_options_visited = 0;

VELLORAN_STATE(game) int32_t menu_main_fresh = -1;
VELLORAN_STATE(game) int32_t menu_yes_no_choice = 0;
VELLORAN_STATE(game) int32_t menu_waiting_for_key = 0;

VELLORAN_STATE(game) u_short net_server_port = 4242;

// ---- The logo intro (intro/) --------------------------------------------------------------------
VELLORAN_STATE(game) RenderBuffer intro_flash_disc;
VELLORAN_STATE(game) Vector3 intro_particles[INTRO_PARTICLE_COUNT];
VELLORAN_STATE(game) int32_t intro_random_table[INTRO_RANDOM_TABLE_SIZE];
VELLORAN_STATE(game) int32_t intro_random_cursor = 0;
VELLORAN_STATE(game) Vector3 intro_bolt_points[INTRO_BOLT_POINTS];
// The strip is an object and not a pointer, unlike the tube's meshes: it is emptied with
// mesh_destroy and must not be deleted.
VELLORAN_STATE(game) MeshObject intro_bolt_strip;
// Only the first intro_bolt_count records are live. Those after them keep old contents and are not
// to be read.
VELLORAN_STATE(game) BoltRecord intro_bolts[INTRO_BOLT_LIMIT];
VELLORAN_STATE(game) int32_t intro_bolt_count = 0;

// The tube's meshes are owned through these pointers and end in delete, so they have to be created
// with new.
VELLORAN_STATE(game) MeshObject* intro_tube_mesh = nullptr;
VELLORAN_STATE(game) MeshObject* intro_tube_parts[INTRO_TUBE_GROUPS] = {};
VELLORAN_STATE(game) RenderBuffer intro_tube_buffers[INTRO_TUBE_GROUPS];
// A texture handle is a slot number, and 0 can be one, so an unloaded texture needs a marker of
// its own.
VELLORAN_STATE(game) int32_t intro_env_texture = LIB3D_NO_SLOT;
VELLORAN_STATE(game) int32_t intro_env1_texture = LIB3D_NO_SLOT;
VELLORAN_STATE(game) int32_t intro_env2_texture = LIB3D_NO_SLOT;
VELLORAN_STATE(game) int32_t intro_light_texture = LIB3D_NO_SLOT;
VELLORAN_STATE(game) int32_t intro_thunder_texture = LIB3D_NO_SLOT;
VELLORAN_STATE(game) float intro_spin_angle = 720.0f;
VELLORAN_STATE(game) float intro_brightness = 1.0f;
VELLORAN_STATE(game) float intro_fade = 256.0f;
VELLORAN_STATE(game) uint8_t intro_skip_requested = 0;
VELLORAN_STATE(game) Vector3 intro_eye = {0.0f, 0.0f, -0.1f};
VELLORAN_STATE(game) CameraParams intro_saved_camera;

// The header is the way to the paths on the heap, so they are freed before the header returns to
// its start value.
VELLORAN_STATE(game) ListHeader<LogoPath> intro_logo_paths;

// ---- The slides and the main menu's title (slides/, title/) -------------------------------------
VELLORAN_STATE(game) Slide intro_present_slides[CFG_PRESENT_CAPACITY] = {};
VELLORAN_STATE(game) Slide intro_picture_slide = {};
VELLORAN_STATE(game) Slide intro_closing_slide = {};

VELLORAN_STATE(game) EngineContext* intro_slide_context = nullptr;
VELLORAN_STATE(game) int32_t intro_slide_first_slot = 300;
// The highest slot number is one below the count. With both ends included, slides have
// LIB3D_TEXTURE_SLOTS - 300 slots at the start.
VELLORAN_STATE(game) int32_t intro_slide_last_slot = LIB3D_TEXTURE_SLOTS - 1;
VELLORAN_STATE(game) int32_t intro_slide_tile = INTRO_SLIDE_TILE;
VELLORAN_STATE(game) float intro_slide_alpha = 1.0f;
VELLORAN_STATE(game) int32_t intro_slide_columns = 0, intro_slide_rows = 0;
VELLORAN_STATE(game) void (*intro_slide_sleep)(uint32_t milliseconds) = intro_sleep;

VELLORAN_STATE(game) RenderBuffer intro_title_buffers[3];
VELLORAN_STATE(game) float intro_title_radius = 0.0f;
VELLORAN_STATE(game) float intro_title_clock = 0.0f;

// ---- Settings, folders, parameters and language texts (config/) ---------------------------------
VELLORAN_STATE(game) int32_t cfg_language = 0;
VELLORAN_STATE(game) int32_t cfg_autocommit_score = 0;
VELLORAN_STATE(game) int32_t cfg_resolution = 0;
VELLORAN_STATE(game) int32_t cfg_sound_card = 1;
VELLORAN_STATE(game) int32_t cfg_details = 0;
VELLORAN_STATE(game) int32_t cfg_texturing = 0;
VELLORAN_STATE(game) int32_t cfg_dithering = 0;
VELLORAN_STATE(game) int32_t cfg_volume = 10;
VELLORAN_STATE(game) float cfg_inclinaison = 0.0f;
VELLORAN_STATE(game) int32_t cfg_glow = 0;
VELLORAN_STATE(game) int32_t cfg_shift = 0;
// The initialiser has six codes. If CFG_KEY_COUNT grew, the added keys would silently start at 0;
// if it shrank below six, this line would not compile.
VELLORAN_STATE(game) int32_t cfg_keys[CFG_KEY_COUNT] = {31, 38, 208, 29, 157, 57};

VELLORAN_STATE(game) char cfg_start_folder[CFG_PATH_SIZE] = "";
VELLORAN_STATE(game) char cfg_save_path[CFG_PATH_SIZE] = "";
VELLORAN_STATE(game) char cfg_cache_path[CFG_PATH_SIZE] = "";
VELLORAN_STATE(game) char cfg_capture_path[CFG_PATH_SIZE] = "";
VELLORAN_STATE(game) char cfg_root_folder[CFG_PATH_SIZE] = "/";
VELLORAN_STATE(game) char cfg_login_name[64] = "zavtcp";
VELLORAN_STATE(game) char cfg_login_password[64] = "";
VELLORAN_STATE(game) char cfg_upload_key[CFG_UPLOAD_KEY_LENGTH + 1] = "0000000";
VELLORAN_STATE(game) bool cfg_high_scores_left_alone = false;

VELLORAN_STATE(game) char cfg_server_primary[CFG_WORD_SIZE] = "";
VELLORAN_STATE(game) char cfg_server_secondary[CFG_WORD_SIZE] = "";
VELLORAN_STATE(game) char cfg_upload_tag[CFG_WORD_SIZE] = "";
VELLORAN_STATE(game) char cfg_font_folder[CFG_WORD_SIZE] = "";
VELLORAN_STATE(game) char cfg_picture_slide_name[CFG_WORD_SIZE] = "";
VELLORAN_STATE(game) char cfg_closing_slide_name[CFG_WORD_SIZE] = "";
// The reset goes through all CFG_PRESENT_CAPACITY slides and not just this many, so a picture is
// freed even if the count has changed since it was loaded.
VELLORAN_STATE(game) int32_t intro_present_count = 0;
VELLORAN_STATE(game) char cfg_present_names[CFG_PRESENT_CAPACITY][CFG_WORD_SIZE];

// The text tables start as nulls and are null again after a reset, so a language has to be loaded
// before their entries are used as strings.
VELLORAN_STATE(game) char* cfg_texts[CFG_TEXT_SLOTS];
VELLORAN_STATE(game) char* cfg_player_names[4];
VELLORAN_STATE(game) char* cfg_mode_names[3];
VELLORAN_STATE(game) char* cfg_sound_words[2];
VELLORAN_STATE(game) char* cfg_upload_words[3];
VELLORAN_STATE(game) char* cfg_key_names[32];
VELLORAN_STATE(game) char* cfg_message_lines[7];
VELLORAN_STATE(game) char* cfg_page_lines[20];
VELLORAN_STATE(game) bool cfg_texts_cleared = false;

// A replacement must return 0 for success, as std::rename does. Whether an existing target is
// overwritten depends on the platform: the Windows runtime refuses, POSIX systems replace it.
VELLORAN_STATE(game) int (*game_file_rename)(const char* from, const char* to) = std::rename;

// New mutable globals take the same VELLORAN_STATE(game) mark and go above this line.
// Initialisation within a file runs from top to bottom, so those above already have their start
// values when this one's turn comes.
VELLORAN_STATE_START(game);

// Works in two stages: first everything the globals own is freed, then restore_all writes the
// start values over them. In between, several pointers still hold freed addresses, so nothing may
// use these globals until the function returns. A global that comes to own heap memory needs its
// release added to the first stage, or each reset leaks it.
void game_reset_state() {
  // The logo intro's buffers, meshes and paths.
  lib3d_rbuf_destroy(intro_flash_disc);
  // Also sets the bolt count to 0, so no live bolt refers to a strip without faces.
  intro_free_bolt_strip();
  game_delete_mesh(intro_tube_mesh);
  // The loop variable is a copy of each pointer, so the array keeps its stale addresses until the
  // restore. Parts that were never built are null and are skipped.
  for (MeshObject* part : intro_tube_parts) game_delete_mesh(part);
  for (RenderBuffer& buffer : intro_tube_buffers) lib3d_rbuf_destroy(buffer);
  intro_free_logo_paths();
  // A slide's picture is the slide's own heap copy; its tiles are texture slots, which the
  // shutdown's release of the slides gave back.
  for (Slide& slide : intro_present_slides) std::free(slide.pixels);
  // std::free ignores null, so a slide that was never loaded needs no test. The pixels must come
  // from malloc or its relatives, not from new.
  std::free(intro_picture_slide.pixels);
  std::free(intro_closing_slide.pixels);
  for (RenderBuffer& buffer : intro_title_buffers) lib3d_rbuf_destroy(buffer);
  // Must come before the restore, which sets the text tables to null and would leave the strings
  // with no pointer to them.
  cfg_free_texts();
  // Has to stay last: run earlier, it would wipe the pointers that the releases above need.
  game_state_start.restore_all();
}
