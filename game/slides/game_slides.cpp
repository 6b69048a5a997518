// The start-up slides, the picture page and the slide records of the game.
#include "game/slides/game_slides.h"

#include <cstdio>

#include "engine/lib3d.h"
#include "game/loop/game_frame.h"
#include "game/screens/game_screens.h"
#include "game/shell/win_main.h"
#include "game/slides/menu_exit_slide.h"
#include "imaging/imaging.h"
#include "platform/diagnostics.h"

namespace {

// The slide tiles take the top 800 texture slots, above every slot the game and the tables fill
// (the highest is the help font's page at 1200): a tile grid in the way of the lamp glow map
// (400), the title's pictures (498, 499) or the panel picture (511) would leave them empty after
// the slide. 800 slots hold the grid of 256-pixel tiles of screens up to 7680 x 4320 (3840 x 2160
// takes slots 1248 to 1391) and of 1024-pixel tiles at the window layer's largest screen, 16384 x
// 16384 (slots 1248 to 1536).
constexpr float PRESENT_FADE_STEP = 0.01f;
constexpr float COMPOSITION_FADE_STEP = 0.025f;
constexpr int32_t COMPOSITION_REFERENCE_WIDTH = 1280, COMPOSITION_REFERENCE_HEIGHT = 1024;

void game_load_slide(Slide* slide, uint8_t type, uint8_t mode, float step, const char* name) {
  // Pixels of an earlier load are freed by intro_load_slide itself.
  slide->fade_position = 0.0f;
  slide->fade_step = step;
  slide->type = type;
  slide->mode = mode;
  slide->key_done = 0;
  slide->tiles_uploaded = 0;
  intro_load_slide(name, slide);
}

// One frame of a start-up slide; true once it has finished.
bool game_present_slide_frame(Slide* slide) {
  bool quit = false;
  win_handle_input(&quit);
  if (quit) return true;
  bool finished = false;
  if (lib3d_begin_frame(lib3d_context)) {
    lib3d_clear(lib3d_context);
    finished = intro_draw_slide(slide) == 1;
    lib3d_end_frame(lib3d_context);
  }
  lib3d_present(lib3d_context);
  return finished;
}

// A composition slide by the name params.txt gave it. A params.txt that ended early names none:
// that is said once, and the slide stays black without a reader looking for a file named "".
void game_load_composition_slide(Slide* slide, const char* name, const char* what) {
  if (!name[0]) {
    plat_printf("data/txt/params.txt names no %s composition; the %s stays black", what, what);
  }
  game_load_slide(slide, SLIDE_TYPE_COMPOSITION, SLIDE_MODE_WAIT, COMPOSITION_FADE_STEP,
                  name[0] ? name : nullptr);
}

}  // namespace

void game_set_composition_target() {
  comp_ref_width = COMPOSITION_REFERENCE_WIDTH;
  comp_ref_height = COMPOSITION_REFERENCE_HEIGHT;
  std::snprintf(comp_folder, sizeof comp_folder, "%s", cfg_font_folder);
  std::snprintf(comp_title, sizeof comp_title, "%s", win_title);
  comp_set_target_size(lib3d_screen_width(), lib3d_screen_height());
}

void game_prepare_slides() {
  intro_slide_context = &lib3d_context;
  intro_slide_first_slot = LIB3D_SLOT_SLIDE_TILES;
  intro_slide_last_slot = LIB3D_SLOT_SLIDE_TILES_LAST;
  for (int i = 0; i < intro_present_count && i < CFG_PRESENT_CAPACITY; ++i) {
    game_load_slide(&intro_present_slides[i], SLIDE_TYPE_PICTURE, SLIDE_MODE_TIMED,
                    PRESENT_FADE_STEP, cfg_present_names[i]);
  }
  game_set_composition_target();
  game_load_composition_slide(&intro_picture_slide, cfg_picture_slide_name, "picture page");
  game_load_composition_slide(&intro_closing_slide, cfg_closing_slide_name, "closing slide");
}

void game_show_present_slides() {
  for (int i = 0; i < intro_present_count && i < CFG_PRESENT_CAPACITY; ++i) {
    while (!game_present_slide_frame(&intro_present_slides[i])) {
    }
  }
}

void game_draw_picture_page() {
  // A page never loaded (no device yet) shows only the background; Escape still leaves it.
  if (!intro_slide_context || !intro_picture_slide.pixels) return;
  intro_slide_alpha = GAME_PICTURE_PAGE_ALPHA;
  const bool uploading = intro_picture_slide.tiles_uploaded == 0;
  const int32_t finished = intro_draw_slide(&intro_picture_slide);
  intro_slide_alpha = 1.0f;
  // The page's first frame uploads its tiles; the table behind it must not make up that time.
  if (uploading) game_restart_timer();
  if (!finished) return;
  intro_picture_slide.fade_position = 0.0f;
  intro_picture_slide.key_done = 0;
  game_screen_state = SCREEN_MAIN_MENU;
}

void game_free_slides() {
  // A freed record is emptied as well: one that still held its fade step would look loaded to
  // the closing slide or the picture page of a later start-up.
  const auto release = [](Slide* slide) {
    intro_free_slide(slide);
    *slide = {};
  };
  for (Slide& slide : intro_present_slides) release(&slide);
  release(&intro_picture_slide);
  release(&intro_closing_slide);
}
