// The product name as solid 3D letters on the main menu: the title font's glyph meshes laid out
// and merged into one mesh, built once while the assets load, drawn every main-menu frame with a
// slow wobble, sphere-mapped chrome walls, the title picture on the letter faces and additive
// light shafts drawn out of the silhouette. The title mesh is kept in mesh_current.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"
#include "game/game.h"
#include "game/title/title_glyphs.h"

constexpr const char* INTRO_TITLE_TEXT = "Velloran";
constexpr int32_t TITLE_TEXTURE_SLOT =
    LIB3D_SLOT_TITLE;  // "data/logo/velloran", on the letter faces
constexpr int32_t TITLE_CHROME_SLOT =
    LIB3D_SLOT_TITLE_CHROME;  // "data/logo/chrome", the walls' reflection

// An opaque sphere-mapped chrome for the letters' walls and backs.
extern const char* const INTRO_CHROME_EFFECT;
// The chrome of the text's own group-1 drawable, tinted by "alpha" x "color".
extern const char* const INTRO_TITLE_TINT_EFFECT;
// The light shafts of the text's own drawable: one additive pass.
extern const char* const INTRO_TITLE_SHAFT_EFFECT;

// Group 0 faces (the letter faces), group 1 faces (chrome), light shafts.
extern RenderBuffer intro_title_buffers[3];
extern float intro_title_radius;
extern float intro_title_clock;

// Lays out and merges INTRO_TITLE_TEXT into the font's text mesh and makes its drawables.
void intro_build_title_text(TitleFont& font);
// The same for any text; spaces advance by the space width and add no geometry.
void intro_layout_title_text(TitleFont& font, const char* text);
// Destroys the text mesh and the text's drawables.
void intro_free_title_text(TitleFont& font);

// One main-menu frame of the title, over the background already drawn; advances the wobble.
void intro_draw_title();
