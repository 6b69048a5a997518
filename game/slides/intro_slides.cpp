// Picture slides: loading a slide's screen-sized picture, its tiles in the shared block of texture
// slots, and the frame that draws it and runs its fade.
#include "game/slides/intro_slides.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/lib3d.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"
#include "imaging/imaging.h"
#include "platform/diagnostics.h"
#include "platform/win32.h"

void intro_sleep(uint32_t milliseconds) { Sleep(milliseconds); }

// ---- Loading ------------------------------------------------------------------------------------

namespace {

// Nearest-pixel resampling of the whole picture onto the screen: a 1280 x 1024 picture is read at
// (x x 1279 / width, y x 1023 / height). Grey pictures give their grey in all three channels.
void intro_resample_picture(const ImageRecord& picture, Slide* slide) {
  const int32_t bytes = picture.is_grey ? 1 : 4;
  for (int32_t y = 0; y < slide->height; ++y) {
    const int64_t source_y = int64_t(y) * (picture.height - 1) / slide->height;
    for (int32_t x = 0; x < slide->width; ++x) {
      const int64_t source_x = int64_t(x) * (picture.width - 1) / slide->width;
      const uint8_t* source =
          picture.pixels + (size_t(source_y) * picture.width + size_t(source_x)) * bytes;
      uint8_t* pixel = slide->pixels + (size_t(y) * slide->width + x) * 4;
      if (bytes == 4) {
        std::memcpy(pixel, source, 4);
      } else {
        std::memset(pixel, source[0], 3);
        pixel[3] = 255;
      }
    }
  }
}

void intro_load_picture(const char* name, Slide* slide) {
  ImageRecord picture = {};
  img_load_image(&picture, name);
  if (!picture.pixels || picture.width < 1 || picture.height < 1) {
    plat_printf("%s: no picture of that name; the slide stays black", name);
    std::free(picture.pixels);
    return;
  }
  if (picture.width != 1280 || picture.height != 1024) {
    plat_printf("%s: %d x %d instead of 1280 x 1024; stretched to the screen", name, picture.width,
                picture.height);
  }
  intro_resample_picture(picture, slide);
  std::free(picture.pixels);
}

void intro_load_composition(const char* path, Slide* slide) {
  comp_set_target_size(slide->width, slide->height);
  CompositionScript* script = comp_read_script(path);
  if (!script) {
    plat_printf("%s: the composition cannot be read; the slide stays black", path);
    return;
  }
  uint8_t* rendered = comp_render(script);
  comp_free_script(script);
  if (!rendered) return;
  // The renderer's target is the screen unless the screen is beyond its largest target.
  const int32_t width = std::min(slide->width, comp_target_width);
  const int32_t height = std::min(slide->height, comp_target_height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = slide->pixels + (size_t(y) * slide->width + x) * 4;
      std::memcpy(pixel, rendered + (size_t(y) * comp_target_width + x) * 4, 3);
      pixel[3] = 255;
    }
  }
  std::free(rendered);
}

}  // namespace

void intro_load_slide(const char* name, Slide* slide) {
  if (!slide) return;
  std::free(slide->pixels);
  slide->pixels = nullptr;
  slide->width = slide->height = 0;
  if (!intro_slide_context || lib3d_screen_width() < 1 || lib3d_screen_height() < 1) return;
  slide->width = lib3d_screen_width();
  slide->height = lib3d_screen_height();
  slide->pixels = static_cast<uint8_t*>(std::calloc(size_t(slide->width) * slide->height, 4));
  if (!slide->pixels) {
    slide->width = slide->height = 0;
    return;
  }
  // A slide that cannot be filled is black and opaque.
  for (size_t i = 3; i < size_t(slide->width) * slide->height * 4; i += 4) slide->pixels[i] = 255;
  if (!name) return;
  if (slide->type == SLIDE_TYPE_PICTURE) intro_load_picture(name, slide);
  if (slide->type == SLIDE_TYPE_COMPOSITION) intro_load_composition(name, slide);
}

// ---- Tiles --------------------------------------------------------------------------------------

int32_t intro_slide_tile_slot(int32_t columns, int32_t row, int32_t column) {
  const int32_t stride = std::max(INTRO_SLIDE_ROW_SLOTS, columns);
  return intro_slide_first_slot + stride * row + column;
}

// Tiles of 256 pixels while their grid fits the block; a screen too large for that gets tiles
// twice as large, and again, until it fits.
IntroSlideGrid intro_slide_grid(int32_t width, int32_t height) {
  IntroSlideGrid grid = {};
  for (int32_t tile = INTRO_SLIDE_TILE; tile <= INTRO_SLIDE_LARGEST_TILE; tile *= 2) {
    grid = {tile, width / tile + 1, height / tile + 1};
    if (intro_slide_tile_slot(grid.columns, grid.rows - 1, grid.columns - 1) <=
        intro_slide_last_slot)
      break;
  }
  return grid;
}

namespace {

void intro_set_grid(int32_t width, int32_t height) {
  const IntroSlideGrid grid = intro_slide_grid(width, height);
  intro_slide_tile = grid.tile;
  intro_slide_columns = grid.columns;
  intro_slide_rows = grid.rows;
}

int32_t intro_tile_slot(int32_t row, int32_t column) {
  return intro_slide_tile_slot(intro_slide_columns, row, column);
}

// A tile beyond the block is neither made, drawn nor freed: its slot belongs to someone else.
bool intro_tile_in_block(int32_t slot) {
  return slot >= intro_slide_first_slot && slot <= intro_slide_last_slot && slot >= 0 &&
         slot < LIB3D_TEXTURE_SLOTS;
}

void intro_release_tiles() {
  if (!intro_slide_context) return;
  for (int32_t column = 0; column < intro_slide_columns; ++column) {
    for (int32_t row = 0; row < intro_slide_rows; ++row) {
      const int32_t slot = intro_tile_slot(row, column);
      if (intro_tile_in_block(slot)) lib3d_free_texture(slot);
    }
  }
}

}  // namespace

void intro_upload_slide_tile(int32_t row, int32_t column, const uint8_t* pixels, int32_t width,
                             int32_t height) {
  EngineContext* context = intro_slide_context;
  const int32_t slot = intro_tile_slot(row, column);
  if (!context || !intro_tile_in_block(slot)) return;
  const int32_t edge = intro_slide_tile;
  uint8_t* tile = static_cast<uint8_t*>(std::calloc(size_t(edge) * edge, 4));
  if (!tile) return;
  const int32_t columns = std::clamp(width - edge * column, 0, edge);
  const int32_t rows = std::clamp(height - edge * row, 0, edge);
  for (int32_t y = 0; pixels && y < rows; ++y) {
    const size_t source = (size_t(edge) * row + y) * width + size_t(edge) * column;
    std::memcpy(tile + size_t(y) * edge * 4, pixels + source * 4, size_t(columns) * 4);
  }
  int32_t size = edge;
  const int32_t limit = lib3d_get_option(*context, "D");
  if (limit > 0 && limit < size) size = limit;
  lib3d_set_state(LIB3D_STATE_TOGGLE, *context, LIB3D_TOGGLE_CLAMP);
  lib3d_set_state(LIB3D_STATE_TOGGLE, *context, LIB3D_TOGGLE_MIP_OFF);
  lib3d_create_texture_at(slot, size, size, tile, edge, edge, LIB3D_TEX_CLAMP);
  lib3d_set_state(LIB3D_STATE_TOGGLE, *context, LIB3D_TOGGLE_WRAP);
  lib3d_set_state(LIB3D_STATE_TOGGLE, *context, LIB3D_TOGGLE_MIP_ON);
  std::free(tile);
}

// ---- The frame ----------------------------------------------------------------------------------

namespace {

float intro_brightness(float t) { return t <= 1.0f ? t : t <= 2.0f ? 1.0f : 3.0f - t; }

float intro_opacity(const Slide& slide) {
  const float t = slide.fade_position;
  if (t < 1.5f) return t / 1.5f * intro_slide_alpha;
  if (t > 1.5f && slide.key_done) return (1.0f - (t - 1.5f) / 1.5f) * intro_slide_alpha;
  return intro_slide_alpha;
}

void intro_draw_tiles(const Slide& slide) {
  EngineContext& context = *intro_slide_context;
  const float brightness = intro_brightness(slide.fade_position);
  const float opacity = intro_opacity(slide);
  // The sprites' colour and alpha scale the tiles: the fade needs both, whatever stage 0 held.
  lib3d_set_state(LIB3D_STATE_STAGE0, context, LIB3D_STAGE_TEXTURE);
  lib3d_set_state(LIB3D_STATE_BLEND, context, LIB3D_BLEND_ALPHA);
  lib3d_set_state(LIB3D_STATE_DITHER, context, LIB3D_ON);
  const float edge = float(intro_slide_tile);
  for (int32_t column = 0; column < intro_slide_columns; ++column) {
    for (int32_t row = 0; row < intro_slide_rows; ++row) {
      const int32_t slot = intro_tile_slot(row, column);
      if (!intro_tile_in_block(slot)) continue;
      lib3d_bind_texture(context, slot);
      lib3d_add_sprite_rgba(context, edge * float(column), edge * float(row), edge, edge, 0, 0, 1,
                            1, brightness, brightness, brightness, opacity);
    }
  }
  lib3d_set_state(LIB3D_STATE_DITHER, context, LIB3D_OFF);
  lib3d_set_state(LIB3D_STATE_BLEND, context, LIB3D_BLEND_OFF);
}

// A waiting slide holds past the middle of its fade until a click or Enter; true while it holds.
bool intro_hold_for_key(Slide* slide) {
  if (slide->fade_position <= 1.5f || slide->key_done) return false;
  if (win_mouse_left == 1) slide->key_done = 1;
  win_mouse_left = -1;
  if (game_key_state[DIK_RETURN] == 1) {
    game_key_state[DIK_RETURN] = 0;
    slide->key_done = 1;
  }
  return true;
}

void intro_advance_timed(Slide* slide) {
  slide->fade_position += slide->fade_step;
  if (game_key_state[DIK_ESCAPE] == 1) {
    // Escape mirrors a slide still fading in to the same brightness on its way out, and starts
    // the fade-out of a slide in its hold.
    game_key_state[DIK_ESCAPE] = 0;
    slide->fade_position = 3.0f - std::min(slide->fade_position, 1.0f);
  }
  if (slide->fade_position >= 1.0f && slide->fade_position < 2.0f) intro_slide_sleep(5);
}

}  // namespace

int32_t intro_draw_slide(Slide* slide) {
  if (!slide || !intro_slide_context) return 1;
  intro_set_grid(slide->width, slide->height);
  if (!slide->tiles_uploaded) {
    for (int32_t column = 0; column < intro_slide_columns; ++column) {
      for (int32_t row = 0; row < intro_slide_rows; ++row) {
        intro_upload_slide_tile(row, column, slide->pixels, slide->width, slide->height);
      }
    }
    slide->tiles_uploaded = 1;
  }
  intro_slide_sleep(5);
  intro_draw_tiles(*slide);
  if (slide->mode == SLIDE_MODE_WAIT) {
    if (intro_hold_for_key(slide)) return 0;
    slide->fade_position += slide->fade_step;
  } else {
    intro_advance_timed(slide);
  }
  if (slide->fade_position < 3.0f) return 0;
  slide->fade_position = 3.0f;
  intro_release_tiles();
  slide->tiles_uploaded = 0;
  return 1;
}

void intro_free_slide(Slide* slide) {
  if (!slide) return;
  intro_set_grid(slide->width, slide->height);
  intro_release_tiles();
  slide->tiles_uploaded = 0;
  std::free(slide->pixels);
  slide->pixels = nullptr;
}
