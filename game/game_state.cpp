// Every mutable global of the game, with its start value, and game_reset_state, which puts each
// back to it. Textures, sounds, effects and the window are the game's shutdown's to release: the
// reset runs after it, gives the handles their start values and frees only what the globals hold
// on the heap (language texts, slide pictures, the logo's meshes and paths, the buffers' copies).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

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
// One empty text, so that a restored pointer to it is the very pointer the program starts with.
constexpr const char* game_no_text = "";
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
VELLORAN_STATE(game) void (*win_game_main)() = game_main;
VELLORAN_STATE(game) char win_adapter_name[WIN_ADAPTER_NAME_SIZE];

VELLORAN_STATE(game) int32_t game_key_state[GAME_KEY_STATE_COUNT];
VELLORAN_STATE(game) int32_t win_last_key = 0;
VELLORAN_STATE(game) uint8_t win_last_key_printable = 0;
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
VELLORAN_STATE(game) void (*game_trace)(const char* step) = nullptr;

VELLORAN_STATE(game) int64_t game_timer_frequency = 1, game_timer_start = 0;
VELLORAN_STATE(game) float game_frame_step = 1.0f;
VELLORAN_STATE(game) float game_tick_accumulator = 0.0f;
VELLORAN_STATE(game) float game_cycle_timer = 0.0f;
VELLORAN_STATE(game) float game_paused_time = 0.0f;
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
VELLORAN_STATE(game) int32_t game_match_steps = -1;
VELLORAN_STATE(game) int32_t game_match_shown = 0, game_match_blink = 0;
VELLORAN_STATE(game) float game_inclination = 0.0f;
VELLORAN_STATE(game) float game_camera_distance = 600.0f;
VELLORAN_STATE(game) int32_t game_camera_follow = 0, game_camera_view = 0;
VELLORAN_STATE(game) int32_t game_show_key_panel = 0, game_menu_delay = 0;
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
VELLORAN_STATE(game) const char* menu_message_text = game_no_text;

VELLORAN_STATE(game) char hiscore_player_name[512] = "";
VELLORAN_STATE(game) char hiscore_typed_name[HISCORE_NAME_LENGTH + 1] = "";
VELLORAN_STATE(game) int32_t hiscore_typed_length = 0;
VELLORAN_STATE(game) int32_t hiscore_entry_started = 0;
VELLORAN_STATE(game) int32_t hiscore_entry_done = 0;
VELLORAN_STATE(game) int32_t hiscore_shown_row = 0;

VELLORAN_STATE(game) int32_t net_upload_count = -1;
VELLORAN_STATE(game) char net_upload_names[NET_UPLOAD_CAPACITY][NET_UPLOAD_NAME_SIZE];
VELLORAN_STATE(game) int32_t net_upload_scores[NET_UPLOAD_CAPACITY];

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
VELLORAN_STATE(game) MeshObject intro_bolt_strip;
VELLORAN_STATE(game) BoltRecord intro_bolts[INTRO_BOLT_LIMIT];
VELLORAN_STATE(game) int32_t intro_bolt_count = 0;

VELLORAN_STATE(game) MeshObject* intro_tube_mesh = nullptr;
VELLORAN_STATE(game) MeshObject* intro_tube_parts[INTRO_TUBE_GROUPS] = {};
VELLORAN_STATE(game) RenderBuffer intro_tube_buffers[INTRO_TUBE_GROUPS];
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

VELLORAN_STATE(game) ListHeader<LogoPath> intro_logo_paths;

// ---- The slides and the main menu's title (slides/, title/) -------------------------------------
VELLORAN_STATE(game) Slide intro_present_slides[CFG_PRESENT_CAPACITY] = {};
VELLORAN_STATE(game) Slide intro_picture_slide = {};
VELLORAN_STATE(game) Slide intro_closing_slide = {};

VELLORAN_STATE(game) EngineContext* intro_slide_context = nullptr;
VELLORAN_STATE(game) int32_t intro_slide_first_slot = 300;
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
VELLORAN_STATE(game) int32_t intro_present_count = 0;
VELLORAN_STATE(game) char cfg_present_names[CFG_PRESENT_CAPACITY][CFG_WORD_SIZE];

VELLORAN_STATE(game) char* cfg_texts[CFG_TEXT_SLOTS];
VELLORAN_STATE(game) char* cfg_player_names[4];
VELLORAN_STATE(game) char* cfg_mode_names[3];
VELLORAN_STATE(game) char* cfg_sound_words[2];
VELLORAN_STATE(game) char* cfg_upload_words[3];
VELLORAN_STATE(game) char* cfg_key_names[32];
VELLORAN_STATE(game) char* cfg_message_lines[7];
VELLORAN_STATE(game) char* cfg_page_lines[20];
VELLORAN_STATE(game) bool cfg_texts_cleared = false;

VELLORAN_STATE(game) int (*game_file_rename)(const char* from, const char* to) = std::rename;

namespace {

// A text back to its start text, the bytes after it zero as static storage starts them.
template <std::size_t N>
void game_restore_text(char (&text)[N], const char* start) {
  state_restore(text);
  std::memcpy(text, start, std::strlen(start));
}

// A slide's picture is the slide's own heap copy; its tiles are texture slots, which the
// shutdown's release of the slides gave back.
void game_restore_slide(Slide& slide) {
  std::free(slide.pixels);
  state_restore(slide);
}

void game_restore_buffer(RenderBuffer& buffer) {
  lib3d_rbuf_destroy(buffer);
  state_restore(buffer);
}

void game_restore_mesh(MeshObject*& mesh) {
  if (mesh) mesh_destroy(*mesh);
  delete mesh;
  mesh = nullptr;
}

}  // namespace

void game_reset_state() {
  // The shell.
  state_restore(win_window);
  state_restore(win_width, 1024);
  state_restore(win_height, 768);
  state_restore(win_title);
  state_restore(win_mouse_left);
  state_restore(win_mouse_right);
  state_restore(win_active_state);
  state_restore(win_input);
  state_restore(win_keyboard);
  state_restore(game_audio_active, uint8_t{1});
  state_restore(win_close_requested);
  state_restore(win_last_message);
  state_restore(win_game_main, game_main);
  state_restore(win_adapter_name);
  state_restore(game_key_state);
  state_restore(win_last_key);
  state_restore(win_last_key_printable);
  state_restore(win_key_held_from_before);
  state_restore(win_pressed_this_poll);
  state_restore(win_release_pending);

  // The game's life, assets, tables and frame timing.
  state_restore(game_loaded_table, 1);
  state_restore(game_quit);
  state_restore(game_abort_question);
  state_restore(game_reload_table);
  state_restore(game_table_choice);
  state_restore(game_options_open);
  state_restore(game_music_enabled, 1);
  state_restore(game_music_fade_step, 0.05f);
  state_restore(menu_cursor);
  state_restore(menu_game_over_phase);
  state_restore(game_attract_frame_count);
  state_restore(game_exit_status);
  state_restore(game_trace);
  state_restore(game_timer_frequency, int64_t{1});
  state_restore(game_timer_start);
  state_restore(game_frame_step, 1.0f);
  state_restore(game_tick_accumulator);
  state_restore(game_cycle_timer);
  state_restore(game_paused_time);
  state_restore(game_read_counter, QueryPerformanceCounter);
  state_restore(game_read_frequency, QueryPerformanceFrequency);

  // The frame drivers and their scene passes.
  state_restore(game_flip_sound_delay);
  state_restore(game_tilt_counter);
  state_restore(game_nudge_delay);
  state_restore(game_kick_delays);
  state_restore(game_match_number);
  state_restore(game_match_index);
  state_restore(game_match_ticks);
  state_restore(game_match_running);
  state_restore(game_match_steps, -1);
  state_restore(game_match_shown);
  state_restore(game_match_blink);
  state_restore(game_inclination);
  state_restore(game_camera_distance, 600.0f);
  state_restore(game_camera_follow);
  state_restore(game_camera_view);
  state_restore(game_show_key_panel);
  state_restore(game_menu_delay);
  state_restore(game_effect_player, snd_play_effect);
  state_restore(game_effect_stopper, snd_stop_effect);
  state_restore(game_autopilot_left);
  state_restore(game_autopilot_right);
  state_restore(game_overlay_timer);
  state_restore(game_overlay_font_built);
  state_restore(game_overlay_clock, game_calendar_milliseconds);

  // The screens, the high scores and the score upload.
  state_restore(game_screen_state, SCREEN_MAIN_MENU);
  state_restore(game_ui_scale, 1.0f);
  state_restore(menu_upload_pending);
  state_restore(menu_message_frames);
  state_restore(menu_message_text, game_no_text);
  state_restore(hiscore_player_name);
  state_restore(hiscore_typed_name);
  state_restore(hiscore_typed_length);
  state_restore(hiscore_entry_started);
  state_restore(hiscore_entry_done);
  state_restore(hiscore_shown_row);
  state_restore(net_upload_count, -1);
  state_restore(net_upload_names);
  state_restore(net_upload_scores);
  state_restore(hiscore_store);
  state_restore(hiscore_list);
  state_restore(hiscore_current_score);
  state_restore(hiscore_new_rank);
  state_restore(menu_refused_key, -1);
  state_restore(menu_refused_action, -1);
  state_restore(menu_refused_frames);
  state_restore(menu_key_name_text);
  state_restore(menu_options_visited);
  state_restore(menu_main_fresh, -1);
  state_restore(menu_yes_no_choice);
  state_restore(menu_waiting_for_key);
  state_restore(net_server_port, u_short{4242});

  // The logo intro.
  game_restore_buffer(intro_flash_disc);
  state_restore(intro_particles);
  state_restore(intro_random_table);
  state_restore(intro_random_cursor);
  state_restore(intro_bolt_points);
  intro_free_bolt_strip();
  state_restore(intro_bolt_strip);
  state_restore(intro_bolts);
  state_restore(intro_bolt_count);
  game_restore_mesh(intro_tube_mesh);
  for (MeshObject*& part : intro_tube_parts) game_restore_mesh(part);
  for (RenderBuffer& buffer : intro_tube_buffers) game_restore_buffer(buffer);
  state_restore(intro_env_texture, LIB3D_NO_SLOT);
  state_restore(intro_env1_texture, LIB3D_NO_SLOT);
  state_restore(intro_env2_texture, LIB3D_NO_SLOT);
  state_restore(intro_light_texture, LIB3D_NO_SLOT);
  state_restore(intro_thunder_texture, LIB3D_NO_SLOT);
  state_restore(intro_spin_angle, 720.0f);
  state_restore(intro_brightness, 1.0f);
  state_restore(intro_fade, 256.0f);
  state_restore(intro_skip_requested);
  state_restore(intro_eye, Vector3{0.0f, 0.0f, -0.1f});
  state_restore(intro_saved_camera);
  intro_free_logo_paths();
  state_restore(intro_logo_paths);

  // The slides and the main menu's title.
  for (Slide& slide : intro_present_slides) game_restore_slide(slide);
  game_restore_slide(intro_picture_slide);
  game_restore_slide(intro_closing_slide);
  state_restore(intro_slide_context);
  state_restore(intro_slide_first_slot, 300);
  state_restore(intro_slide_last_slot, LIB3D_TEXTURE_SLOTS - 1);
  state_restore(intro_slide_tile, INTRO_SLIDE_TILE);
  state_restore(intro_slide_alpha, 1.0f);
  state_restore(intro_slide_columns);
  state_restore(intro_slide_rows);
  state_restore(intro_slide_sleep, intro_sleep);
  for (RenderBuffer& buffer : intro_title_buffers) game_restore_buffer(buffer);
  state_restore(intro_title_radius);
  state_restore(intro_title_clock);

  // Settings, folders, parameters and language texts.
  state_restore(cfg_language);
  state_restore(cfg_autocommit_score);
  state_restore(cfg_resolution);
  state_restore(cfg_sound_card, 1);
  state_restore(cfg_details);
  state_restore(cfg_texturing);
  state_restore(cfg_dithering);
  state_restore(cfg_volume, 10);
  state_restore(cfg_inclinaison);
  state_restore(cfg_glow);
  state_restore(cfg_shift);
  std::copy(std::begin(cfg_builtin_keys), std::end(cfg_builtin_keys), cfg_keys);
  state_restore(cfg_start_folder);
  state_restore(cfg_save_path);
  state_restore(cfg_cache_path);
  state_restore(cfg_capture_path);
  game_restore_text(cfg_root_folder, "/");
  game_restore_text(cfg_login_name, "zavtcp");
  state_restore(cfg_login_password);
  game_restore_text(cfg_upload_key, "0000000");
  state_restore(cfg_high_scores_left_alone);
  state_restore(cfg_server_primary);
  state_restore(cfg_server_secondary);
  state_restore(cfg_upload_tag);
  state_restore(cfg_font_folder);
  state_restore(cfg_picture_slide_name);
  state_restore(cfg_closing_slide_name);
  state_restore(intro_present_count);
  state_restore(cfg_present_names);
  cfg_free_texts();
  state_restore(cfg_texts_cleared);
  state_restore(game_file_rename, std::rename);
}
