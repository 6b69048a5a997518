// game_main: start-up, the main loop and shutdown, each in its fixed order.
#include "game/loop/game_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/lib3d.h"
#include "game/config/cfg_folders.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_params.h"
#include "game/config/cfg_settings.h"
#include "game/frames/game_overlay.h"
#include "game/frames/game_passes.h"
#include "game/frames/game_play.h"
#include "game/frames/game_play_ball.h"
#include "game/intro/intro_logo.h"
#include "game/loop/game_assets.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_loop.h"
#include "game/loop/game_tables.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_store.h"
#include "game/shell/win_main.h"
#include "game/slides/game_slides.h"
#include "game/slides/menu_exit_slide.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/win32.h"
#include "script/script.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"

namespace {

// Carries the program from start-up to its closing page. game_main starts the libraries and the
// device, plays the logo and the slides, loads the first table, then repeats game_run_iteration
// until it returns false and shuts everything down. The stages share their state through globals,
// so their order matters: folders come before the catalogue, and a loaded table before the first
// screen. A start-up stage that fails prints the reason, sets game_exit_status to 1 and returns
// false, and game_main then leaves without entering the loop.
void trace(const char* step) {
  if (game_trace) game_trace(step);
}

// What the libraries below need of the game, handed to them before anything runs.
const char* game_import_language_text(int entry) { return cfg_language_text(entry); }
// These small getters read the setting at the moment of the call, so a change made in the options
// reaches the libraries without being handed over again.
int32_t game_import_glow() { return cfg_glow; }
int32_t game_import_table_choice() { return game_table_choice; }
int32_t game_import_details() { return cfg_details; }
int32_t game_import_texturing() { return cfg_texturing; }
// The table loader fetches the table's list of high scores with its best score.
int32_t game_import_best_score(int number) {
  // Table numbers count from 1, and a number outside the catalogue answers 0 without touching the
  // list.
  if (number < 1 || number > table_count) return 0;
  // This fills the shared hiscore_list, whose first entry is then read as the best score. After
  // the call the list belongs to this table.
  hiscore_get_table(number);
  return hiscore_list[0].score;
}
void game_import_window_size(int32_t* width, int32_t* height) {
  *width = win_width;
  *height = win_height;
}

void game_fill_imports() {
  // Scripted tables' rules are linked when the catalogue is read: the script library must see
  // the rules' host variables by then, or every name in a rules file stays unbound.
  rules_install_host_tables();
  // Function addresses are stored here, not values, so this can run before the settings are read.
  sim_imports.table_number = table_sim_number;
  sim_imports.path_flags = table_sim_path_flags;
  sim_imports.lamp_update_frame = lamp_update_frame;
  sim_imports.language_text = game_import_language_text;
  table_imports.glow_setting = game_import_glow;
  table_imports.table_choice = game_import_table_choice;
  table_imports.details_setting = game_import_details;
  table_imports.texturing_setting = game_import_texturing;
  table_imports.best_score = game_import_best_score;
  lib3d_imports.window_size = game_import_window_size;
}

// Sets the window and the engine states that game_start_up wants in place before it creates the
// device.
void game_prepare_engine() {
  EngineContext& c = lib3d_context;
  lib3d_set_window(win_window);
  lib3d_set_render_texture_size(256);
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, lib3d_render_texture_count(GAME_GLOW_TEXTURES));
  lib3d_set_state(LIB3D_STATE_HW_VERTEX_PROCESSING, c, LIB3D_ON);
}

void game_present_cleared_frame() {
  lib3d_clear(lib3d_context);
  // A frame is ended only if it was begun, while the present is made either way.
  if (lib3d_begin_frame(lib3d_context)) lib3d_end_frame(lib3d_context);
  lib3d_present(lib3d_context);
}

// The game starts on the first table whose files load; each refused one has said why.
int game_load_first_playable_table() {
  // The catalogue may list more rows than there are table slots, so the smaller count is the
  // limit.
  const int rows = table_count < TABLE_SLOT_COUNT ? table_count : TABLE_SLOT_COUNT;
  for (int n = 1; n <= rows; ++n)
    if (table_in_catalogue(n) && game_table_load(n)) return n;
  // Zero can mean that no table loaded, because table numbers start at 1.
  return 0;
}

}  // namespace

// Builds everything that does not depend on a particular table. The steps feed each other: default
// scores are set before any file is read, and the device is made after the settings. False means
// the game cannot run.
bool game_start_up() {
  lib3d_construct_context();
  trace("table_clear_slots");
  table_clear_slots();
  trace("allocate maps");
  // One zeroed byte per cell in each map. Both are freed by game_shut_down or, when no table could
  // be loaded, by game_release_unplayed_start.
  sim_base_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
  sim_collision_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
  game_fill_imports();
  trace("hiscore_set_defaults");
  hiscore_set_defaults();
  trace("cfg_init_folders");
  cfg_init_folders();
  // The catalogue makes each table's folder of the picture cache inside the game folder's.
  std::snprintf(table_cache_path, sizeof table_cache_path, "%s", cfg_cache_path);
  trace("table_load_catalogue");
  // Needs the script host tables from game_fill_imports and the cache path copied just above.
  table_load_catalogue();
  trace("cfg_read_present_list");
  cfg_read_present_list();
  trace("cfg_read_settings");
  cfg_read_settings();
  trace("dmd_load_font");
  dmd_load_font();
  trace("cfg_read_params");
  cfg_read_params();
  trace("cfg_load_language");
  cfg_load_language();
  sim_speed_multiplier = 1.0f;
  // Must follow the language file, since the records take their names from cfg_player_names.
  game_reset_player_records();
  game_screen_state = SCREEN_MAIN_MENU;
  game_prepare_engine();
  trace("lib3d_create_device");
  if (lib3d_create_device(lib3d_context) != 1) {
    plat_printf(
        "velloran: no graphics device could be made (OpenGL 3.3 through SDL2, or EGL "
        "with VELLORAN_VIDEO=headless); install Mesa's drivers (libgl1-mesa-dri) and see "
        "troubleshooting.html");
    // Besides the message on the console, the player gets a page that names the graphics adapter.
    game_write_troubleshooting_page("troubleshooting.html", win_get_adapter_name());
    game_exit_status = 1;
    return false;
  }
  lib3d_set_full_viewport(lib3d_context);
  // Screen layouts are measured against a width of 1920: 1920 gives 1.0 and 960 gives 0.5. The
  // width is read after the device has been made.
  game_ui_scale = static_cast<float>(lib3d_screen_width()) / 1920.0f;
  // The camera is copied, changed in one field and set back, so its other parameters stay as they
  // were.
  CameraParams camera = lib3d_camera();
  camera.horizontal_scale = 1.0f;
  lib3d_set_camera(camera);
  game_present_cleared_frame();
  game_tables_render_preset();
  return true;
}

// Runs after the intro and the slides. The shared assets are loaded before any table, and sound
// comes last, once a playable table is certain, so a failed start has no sound to release.
bool game_load_first_table() {
  // An empty catalogue is caught before the assets are loaded and gets its own message, apart from
  // the case where tables exist but each one is refused.
  if (table_count <= 0) {
    plat_printf(
        "velloran: no table found under data/tables; run the game from the folder that "
        "holds data/ (./play builds the demo data)");
    game_exit_status = 1;
    return false;
  }
  trace("game_load_assets");
  game_load_assets();
  trace("table_load");
  const int first = game_load_first_playable_table();
  if (first == 0) {
    plat_printf(
        "velloran: none of the %d tables under data/tables can be loaded (each refusal is "
        "named above); there is nothing to play",
        table_count);
    game_exit_status = 1;
    return false;
  }
  game_loaded_table = first;
  game_put_ball_at_serve();
  if (cfg_sound_card == 1) {
    trace("game_load_sounds");
    game_load_sounds();
    // The volume setting is in tenths: 7 becomes 0.7.
    mus_set_volume(static_cast<float>(cfg_volume) / 10.0f);
  }
  game_inclination = 0.0f;
  game_quit = 0;
  menu_cursor = 0;
  game_cycle_timer = 0.0f;
  // Derives the table choice from game_loaded_table, so that must be set by now.
  game_loop_enter_first_screen();
  // Restarted last, so that the time spent loading is not measured as part of the first frame.
  game_restart_timer();
  return true;
}

// Takes the game down in stages: scores and settings are saved first, while everything is still
// loaded, then the tables, sound, programs, maps and slides go, and the graphics engine after
// them.
void game_shut_down() {
  // A closed window or a quit signal wants the game gone, not a goodbye.
  if (win_close_requested == 0) {
    trace("exit slide");
    intro_run_exit_slide();
  }
  trace("write high scores");
  cfg_write_high_scores();
  trace("cfg_write_settings");
  cfg_write_settings();
  trace("table_unload");
  game_table_unload();
  trace("table_release_all");
  game_tables_release_all();
  // The music is stopped before its device closes. The setting is 0 when no device could be
  // opened, and both steps are then skipped.
  if (cfg_sound_card == 1) {
    trace("mus_stop");
    mus_stop();
    trace("snd_shutdown");
    snd_shutdown();
  }
  // Stands outside the sound check and after the device shutdown, so the effects are freed
  // whatever the setting says.
  game_free_sounds();
  table_free_sounds();
  trace("free programs");
  game_free_table_programs();
  trace("table_free_part_meshes");
  game_tables_free_part_meshes();
  trace("free maps");
  std::free(sim_base_map);
  std::free(sim_collision_map);
  sim_base_map = sim_collision_map = nullptr;
  game_overlay_reset();
  trace("free slides");
  game_free_slides();
  trace("lib3d_shutdown");
  lib3d_shutdown(lib3d_context);
  trace("closing page");
  game_open_closing_page();
}

// Walks the catalogue by row but indexes the programs by table number. Numbers below
// TABLE_FIRST_SCRIPTED or beyond the program array are passed over.
void game_free_table_programs() {
  for (int row = 0; row < table_count; ++row) {
    const int number = table_numbers[row];
    if (number >= TABLE_FIRST_SCRIPTED && number < SCR_PROGRAM_COUNT)
      scr_free_program(&scr_programs[number]);
  }
}

// The shorter clean-up for a start that found no playable table. No sound has been opened and no
// game played, so it closes no sound device and writes neither scores nor settings.
void game_release_unplayed_start() {
  game_tables_release_all();
  game_free_table_programs();
  game_tables_free_part_meshes();
  std::free(sim_base_map);
  std::free(sim_collision_map);
  sim_base_map = sim_collision_map = nullptr;
  game_free_slides();
  lib3d_shutdown(lib3d_context);
}

void game_run_logo_intro() {
  intro_setup_logo();
  // The frame function does all the work and returns true when the intro is over; closing the
  // window ends the loop too. Either way the logo is freed below.
  while (win_close_requested == 0 && !intro_run_logo_frame()) {
  }
  intro_free_logo();
}

void game_run_start_slides() {
  trace("intro slides");
  // The slides stay loaded after they are shown; game_shut_down or game_release_unplayed_start
  // frees them.
  game_prepare_slides();
  game_show_present_slides();
}

void game_main() {
  game_exit_status = 0;
  if (!game_start_up()) return;
  trace("logo intro");
  game_run_logo_intro();
  game_run_start_slides();
  // Start-up has succeeded by this point, so its memory and device must be released before
  // leaving.
  if (!game_load_first_table()) {
    game_release_unplayed_start();
    return;
  }
  while (game_run_iteration()) {
  }
  game_shut_down();
}

void game_open_closing_page() {
  char name[1024];
  // The ini path is relative to the game's folder, so it is read before the folder changes. The
  // default name serves when the entry is missing.
  GetPrivateProfileStringA("Html", "FileName", ".\\html\\index.html", name, sizeof name,
                           ".\\data\\txt\\html.ini");
  // Only a folder change that happened is undone, so a missing html folder never moves the game
  // out of its own folder.
  const std::string html = plat_resolve_path("html");
  if (chdir(html.c_str()) != 0) return;
  ShellExecuteA(win_window, "open", name, nullptr, nullptr, SW_SHOWNORMAL);
  if (chdir("..") != 0) plat_printf("velloran: cannot return from the html folder");
}

namespace {

// The adapter's name comes from the system; it is written as text, never as markup.
std::string game_html_text(const char* text) {
  // The text is built one character at a time, so the ampersand of an inserted entity is not
  // escaped again: A&B <x> becomes A&amp;B &lt;x&gt;. A null name gives an empty string.
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c) {
    switch (*c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += *c; break;
    }
  }
  return out;
}

}  // namespace

void game_write_troubleshooting_page(const char* path, const char* adapter_name) {
  // Keeps the escaped name alive until the page is written, since adapter points into this string.
  const std::string name = game_html_text(adapter_name);
  const char* adapter = name.c_str();
  if (FILE* file = std::fopen(path, "w")) {
    // The name is passed as an argument and not joined to the format, so a percent sign in it is
    // printed as it stands. It fills two places, one for each language.
    std::fprintf(
        file,
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
        "<html>\n<head>\n<title>TroubleShooting</title>\n</head>\n"
        "<body bgcolor=\"#FFFFFF\">\n"
        "<h1>Trouble Shooting /  R&eacute;solution des probl&egrave;mes</h1>\n"
        "<p>The initialisation of your graphics card failed. The latest driver of your graphics "
        "card, or the graphics libraries the game needs (OpenGL 3.3 through Mesa, DirectX on "
        "Windows), may be missing. The links below lead to the drivers of the card makers. The "
        "name of your card is shown below, in the display settings of your system and in the "
        "game's documentation.</p>\n"
        "<p>L'initialisation de votre carte graphique a &eacute;chou&eacute;. Le dernier pilote "
        "de votre carte graphique, ou les biblioth&egrave;ques graphiques dont le jeu a besoin, "
        "manquent peut-&ecirc;tre. Les liens ci-dessous m&egrave;nent aux pilotes des fabricants "
        "de cartes. Le nom de votre carte est indiqu&eacute; ci-dessous, dans les "
        "param&egrave;tres d'affichage de votre syst&egrave;me et dans la documentation du "
        "jeu.</p>\n"
        "<p>Your Computer Graphic Card : <i>%s</i></p>\n"
        "<p>Votre Carte Graphique pr&eacute;sente sur votre ordinateur: <i>%s</i></p>\n"
        "<p><a href=\"https://www.nvidia.com/Download/index.aspx\">nVidia</a></p>\n"
        "<p><a href=\"https://www.amd.com/en/support\">AMD</a></p>\n"
        "<p><a href=\"https://www.intel.com/content/www/us/en/download-center/home.html\">"
        "Intel</a></p>\n"
        "<hr>\n"
        "<p><a href=\"https://www.microsoft.com/en-us/download/details.aspx?id=8109\">DirectX "
        "End-User Runtimes (June 2010)</a></p>\n"
        "<p>(D3DX9_43.LIB or D3DCompiler_43.LIB missing)</p>\n"
        "</body>\n</html>\n",
        adapter, adapter);
    // Closing writes out the buffered text before the page is opened for the player below.
    std::fclose(file);
  }
  ShellExecuteA(win_window, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
}
