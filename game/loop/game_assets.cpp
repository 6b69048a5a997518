// Start-up assets and the fixed sounds.
#include "game/loop/game_assets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/lib3d.h"
#include "fonts/fonts.h"
#include "game/config/cfg_folders.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/frames/game_play.h"
#include "game/loop/game_main.h"
#include "game/loop/game_tables.h"
#include "game/screens/game_screens.h"
#include "game/shell/win_main.h"
#include "game/title/intro_title.h"
#include "imaging/imaging.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "sound/sound.h"
#include "table/scene/table.h"

namespace {

// Brings pictures, fonts, light maps and sounds from disk into the engine's texture slots and the
// globals that the rest of the game reads. A picture is decoded to heap pixels, uploaded to a slot
// and freed, unless a later step still needs its pixels. game_load_assets depends on its order:
// the fonts come before the first loading screen, and engine options are switched between uploads,
// so moving a load changes the options it runs under. game_load_sounds stands apart, and a missing
// sound device does not stop the game.
constexpr int LIGHT_MAP_BYTES = 256 * 256 * 3;

// The menu and help fonts carry the accented capitals of the five languages' texts after the
// umlauts: A grave, acute and circumflex, C cedilla, E grave, acute, circumflex and diaeresis, I
// grave, acute, circumflex and diaeresis, N tilde, O grave, acute and circumflex, U grave, acute
// and circumflex (Latin-1). They come after the list's own characters, so a strip without them
// still cuts its first glyphs as before.
#define GAME_ACCENTED_CAPITALS \
  "\xDC\xD6\xC4\xC0\xC1\xC2\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD9\xDA\xDB"
const char kMenuCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?*" GAME_ACCENTED_CAPITALS;
// The score font draws the names of the list too, whose default "Z.A.V." holds dots: the dot is
// added after the list's own characters, so a strip without it still cuts as before.
const char kScoreCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.";
const char kHelpCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.()-'" GAME_ACCENTED_CAPITALS;

// The depth, wrap and mip switches all go through this one state, and the value alone names the
// switch and its new setting. Each change therefore needs its own call.
void game_set_option(int32_t value) { lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, value); }

void game_load_font(BitmapFont& font, int32_t slot, const char* path, const char* characters) {
  font.engine = &lib3d_context;
  font.separator[0] = 255, font.separator[1] = 0, font.separator[2] = 255, font.separator[3] = 255;
  // Glyphs are sized for a screen 1600 pixels wide: 1600 gives 1.0 and 800 gives 0.5. The width is
  // read once here, so the scale does not follow a later change until the font is loaded again.
  font.scale = static_cast<float>(lib3d_screen_width()) / 1600.0f;
  font.divisor = 1.0f;
  font_load_png_strip(slot, &font, path, characters);
}

// A square texture from a picture; a missing picture gives a black one so the screens still
// draw, with the file named on stderr.
void game_load_square(int32_t slot, const char* path, int32_t edge, ImageRecord* keep) {
  ImageRecord picture = {};
  img_load_image(&picture, path);
  if (!picture.pixels || picture.is_grey || picture.width != picture.height) {
    plat_printf("%s: missing or not a square colour picture; drawn black", path);
    std::free(picture.pixels);
    // Cleared after the free, so neither the upload below nor a caller that passed keep sees the
    // freed pointer.
    picture = {};
  }
  if (picture.pixels)
    lib3d_load_texture_at(0, edge, lib3d_context, slot, picture.pixels, picture.width);
  // With keep, the pixels pass to the caller, who must free them with std::free; null pixels there
  // mean the picture was refused.
  if (keep) {
    *keep = picture;
  } else {
    std::free(picture.pixels);
  }
}

void game_make_blank(int32_t slot, int32_t edge) {
  // Four zero bytes per pixel, so an edge of 32 takes 4096 bytes. If the allocation fails, the
  // slot is left as it was.
  uint8_t* zeros = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(edge) * edge, 4));
  if (!zeros) return;
  lib3d_load_texture_at(0, edge, lib3d_context, slot, zeros, edge);
  std::free(zeros);
}

// Replaces the two 256 x 256 RGB buffers of one catalogue row. The row is not checked here: the
// caller keeps it below both table_count and TABLE_SLOT_COUNT.
void game_load_light_map(int row) {
  char path[1024];
  std::snprintf(path, sizeof path, "data/tables/%s/gfx/lights", table_names[row]);
  ImageRecord picture = {};
  img_load_image(&picture, path);
  TableLightMap& map = table_light_maps[row];
  std::free(map.lights_pixels);
  std::free(map.glow_map);
  // Both buffers start at zero before the picture is judged, so a refused picture leaves a black
  // map rather than an old one.
  map.lights_pixels = static_cast<uint8_t*>(std::calloc(LIGHT_MAP_BYTES, 1));
  map.glow_map = static_cast<uint8_t*>(std::calloc(LIGHT_MAP_BYTES, 1));
  if (picture.pixels && !picture.is_grey && picture.width == 256 && picture.height == 256 &&
      map.lights_pixels) {
    // Drops the fourth byte of each pixel: pixel 10 is read from bytes 40 to 42 and written to
    // bytes 30 to 32.
    for (int i = 0; i < 256 * 256; ++i)
      std::memcpy(map.lights_pixels + 3 * i, picture.pixels + 4 * i, 3);
  } else {
    plat_printf("%s: missing or not 256 x 256 in colour; the table's lamps stay dark", path);
  }
  std::free(picture.pixels);
}

// Handles window input between long loading steps. The quit answer is local and dropped, so this
// call does not break off the loading by itself.
void game_message_or_poll() {
  bool quit = false;
  win_handle_input(&quit);
}

}  // namespace

// Cubes each colour byte in place, which darkens the middle tones and keeps the highlights: 255
// stays 255, 128 becomes 32 and 64 becomes 4. The caller's pixels are changed, so anything that
// needs the plain picture must use it first.
void game_load_glass_glow(uint8_t* rgba, int32_t edge) {
  const size_t bytes = static_cast<size_t>(edge) * edge * 4;
  for (size_t i = 0; i < bytes; ++i) {
    if (i % 4 == 3) continue;
    const float c = static_cast<float>(rgba[i]) / 255.0f;
    rgba[i] = static_cast<uint8_t>(255.0f * c * c * c);
  }
  lib3d_load_texture_at(0, 256, lib3d_context, LIB3D_SLOT_GLASS_GLOW, rgba, edge);
}

void game_draw_loading_screen(float progress) {
  lib3d_clear(lib3d_context);
  if (!lib3d_begin_frame(lib3d_context)) return;
  const char* text = cfg_language_text(CFG_TEXT_LOADING);
  // Centres the text by its measured width: on a 1600 pixel screen a text 300 wide starts at 650.
  // The menu font must already be loaded.
  const float x =
      static_cast<float>(lib3d_screen_width()) / 2.0f - font_measure_text(&font_font0, text) / 2.0f;
  const float y = static_cast<float>(lib3d_screen_height()) / 2.0f;
  font_draw_text(&font_font0, x, y, text, 1, 1, 1);
  if (progress >= 0.0f) font_draw_text_partial(text, x, y, progress, 1, 1, 1);
  lib3d_end_frame(lib3d_context);
  lib3d_present(lib3d_context);
}

void game_load_menu_fonts() {
  game_load_font(font_font0, LIB3D_SLOT_MENU_FONT0, "data/fonts/font0.png", kMenuCharacters);
  game_load_font(font_font1, LIB3D_SLOT_MENU_FONT1, "data/fonts/font1.png", kMenuCharacters);
  game_load_font(font_score, LIB3D_SLOT_SCORE_FONT, "data/fonts/fontescore.png", kScoreCharacters);
  game_load_font(font_help, LIB3D_SLOT_HELP_FONT, "data/fonts/fonteshelp.png", kHelpCharacters);
}

void game_make_panel_picture(uint8_t* rgba) {
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = rgba + 4 * (y * 256 + x);
      // The white edge is two rows at the top, three at the bottom, one column on the left and two
      // on the right. Inside it the panel is black with an alpha of 100 out of 255.
      const bool frame = y <= 1 || y >= 253 || x == 0 || x >= 254;
      p[0] = p[1] = p[2] = frame ? 255 : 0;
      p[3] = frame ? 255 : 100;
    }
}

// Opening the file is the whole test; its content is not looked at. False covers both a path that
// could not be made and a cache that had to be written just now.
bool game_ensure_layer_cache(const char* layer, int row) {
  char path[1024];
  if (!lamp_layer_cache_path(path, sizeof path, layer, row)) return false;
  if (FILE* file = plat_fopen(path, "rb")) {
    std::fclose(file);
    return true;
  }
  lamp_write_layer_cache(layer, row);
  return false;
}

void game_load_assets() {
  scene_load_room();
  ImageRecord environment = {};
  img_load_image(&environment, "data/gfx/environment");
  // The old pixels go and the pointer is nulled before the new picture is judged, so a refused one
  // leaves null instead of a freed address.
  std::free(scene_environment_pixels);
  scene_environment_pixels = nullptr;
  if (environment.pixels && !environment.is_grey && environment.width == environment.height) {
    lib3d_load_texture_at(0, environment.width, lib3d_context, LIB3D_SLOT_ENVIRONMENT,
                          environment.pixels, environment.width);
    // The ramps take the texture at any square size; the ball reflections read a fixed window.
    if (environment.width == SCENE_ENVIRONMENT_SIZE) {
      // Ownership moves to the global; nulling the local pointer keeps the free below from
      // releasing the same pixels.
      scene_environment_pixels = environment.pixels;
      environment.pixels = nullptr;
    } else {
      plat_printf("data/gfx/environment: %d x %d, not %d x %d; the balls mirror no environment",
                  environment.width, environment.height, SCENE_ENVIRONMENT_SIZE,
                  SCENE_ENVIRONMENT_SIZE);
    }
  } else {
    plat_printf("data/gfx/environment: missing or not a square colour picture");
  }
  std::free(environment.pixels);
  lamp_allocate_layers();

  game_set_option(LIB3D_TOGGLE_Z_OFF);
  game_load_menu_fonts();
  game_draw_loading_screen(-1.0f);

  game_set_option(LIB3D_TOGGLE_WRAP);
  ImageRecord glass = {};
  game_load_square(LIB3D_SLOT_GLASS, "data/gfx/fond3d", 256, &glass);
  intro_build_title();
  // The plain glass is already in its own slot, so its pixels can now be darkened for the glow.
  if (glass.pixels) {
    game_load_glass_glow(glass.pixels, glass.width);
    std::free(glass.pixels);
  }
  game_make_blank(LIB3D_SLOT_SILHOUETTE, 32);
  game_set_option(LIB3D_TOGGLE_Z_ON);
  game_set_option(LIB3D_TOGGLE_CLAMP);

  game_tables_build_all();
  // Mipmaps are off for the glow map alone and come back on right after it.
  game_set_option(LIB3D_TOGGLE_MIP_OFF);
  game_make_blank(LIB3D_SLOT_GLOW_MAP, 256);
  game_set_option(LIB3D_TOGGLE_MIP_ON);

  const float count = static_cast<float>(table_count > 0 ? table_count : 1);
  for (int i = 0; i < table_count && i < TABLE_SLOT_COUNT; ++i) {
    if (!table_in_catalogue(i + 1)) continue;  // a number no table has
    game_message_or_poll();
    game_load_light_map(i);
    game_ensure_layer_cache("eteint", i);
    // The table loop fills the bar from 0.2 towards 0.8. With four tables, the second (i = 1)
    // shows 0.35 after its first layer and 0.425 after its second.
    game_draw_loading_screen(0.2f + 0.6f * static_cast<float>(i) / count);
    game_message_or_poll();
    game_ensure_layer_cache("allume", i);
    game_draw_loading_screen(0.2f + (0.6f * static_cast<float>(i) + 0.3f) / count);
    game_message_or_poll();
    game_ensure_layer_cache("rampe", i);
  }
  scene_make_shadow_texture();
  game_draw_loading_screen(1.0f);
  game_set_option(LIB3D_TOGGLE_CLAMP);
  uint8_t* panel = static_cast<uint8_t*>(std::malloc(256 * 256 * 4));
  if (panel) {
    game_make_panel_picture(panel);
    lib3d_load_texture_at(1, 256, lib3d_context, LIB3D_SLOT_PANEL, panel, 256);
    std::free(panel);
  }
}

void game_load_sounds() {
  if (snd_init(win_window) <= 0) {
    plat_printf("velloran: no sound device could be opened; playing without sound");
    // Other code tests this setting for 1 before it touches sound, so clearing it also skips the
    // music stop and device shutdown at the end.
    cfg_sound_card = 0;
    return;
  }
  mus_stream_device = snd_device;
  // Releases the effects of an earlier call before their pointers are overwritten.
  game_free_sounds();
  snd_fx_flips = snd_load_wav_rate("data/sound/flips.wav", 22050);
  snd_fx_lancer = snd_load_wav_rate("data/sound/lancer.wav", 22050);
  snd_fx_bumper = snd_load_wav("data/sound/bumper.wav");
  snd_fx_elastic = snd_load_wav("data/sound/elastic.wav");
  snd_fx_flipper = snd_load_wav("data/sound/flipper.wav");
  mus_reset_playlist();
  mus_menu_song = mus_load_song("data/sound/menu.zik");
  for (int i = 0; i < table_count && i < MUS_MAX_TABLE_SONGS; ++i) {
    if (!table_in_catalogue(i + 1)) continue;
    char path[1024];
    std::snprintf(path, sizeof path, "data/tables/%s/sound/MUSIC.ZIK", table_names[i]);
    // Songs are stored by catalogue row, the same index as game_table_choice, so skipped rows must
    // not close the gap.
    mus_table_songs[i] = mus_load_song(path);
  }
  mus_queue_song(mus_menu_song);
  mus_set_loop_song(1);
  mus_start();
  // Muting comes first and the step is set before the fade begins, so the menu song rises from
  // silence at the game's own rate.
  mus_set_fade_mode(MUS_MUTE);
  mus_set_fade_step(game_music_fade_step);
  mus_set_fade_mode(MUS_FADE_IN);
}

// Nulling each pointer lets this run before a load and again at shutdown without freeing an effect
// twice.
void game_free_sounds() {
  for (SoundEffect** effect :
       {&snd_fx_flips, &snd_fx_lancer, &snd_fx_bumper, &snd_fx_elastic, &snd_fx_flipper}) {
    snd_free_effect(*effect);
    *effect = nullptr;
  }
}
