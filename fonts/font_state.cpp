// Every mutable global of the bitmap fonts, with its start value, and font_reset_state, which
// puts each back to it.
#include "fonts/fonts.h"
#include "fonts/internal/font_engine.h"
#include "platform/library_state.h"

namespace {
constexpr FontEngineCalls FONT_ENGINE_CALLS = {
    font_engine_set_state,       font_engine_get_option,   font_engine_create_texture_at,
    font_engine_free_texture,    font_engine_bind_texture, font_engine_add_sprite,
    font_engine_add_sprite_rgba,
};
}  // namespace

// ---- The game's bitmap fonts and the text watcher (fonts.h) -------------------------------------
VELLORAN_STATE(font) BitmapFont font_font0;
VELLORAN_STATE(font) BitmapFont font_font1;
VELLORAN_STATE(font) BitmapFont font_score;
VELLORAN_STATE(font) BitmapFont font_help;
VELLORAN_STATE(font) BitmapFont font_overlay;
VELLORAN_STATE(font) void (*font_text_watcher)(const FontTextBox& box) = nullptr;

// ---- The engine's calls (font_engine.h) ---------------------------------------------------------
VELLORAN_STATE(font) FontEngineCalls font_engine_calls = FONT_ENGINE_CALLS;

VELLORAN_STATE_START(font);

void font_reset_engine_calls() { font_state_start.restore(font_engine_calls); }

void font_reset_state() { font_state_start.restore_all(); }
