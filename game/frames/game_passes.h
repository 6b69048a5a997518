// The drawing blocks the frame drivers share: the glow pre-pass and composite, the flipper
// shadows and elements, the plunger, the kicked rubber walls, the balls with their reflection
// textures and shadow spots, the bumper-zone lamps, the display rows and the game-over text.
// Each block calls the table scene's draws itself.
#pragma once

#include <cstdint>

enum GameDriver { GAME_DRIVER_PLAY, GAME_DRIVER_PAUSED, GAME_DRIVER_MENU, GAME_DRIVER_ATTRACT };

// The engine's render textures the glow draws through (all of the default size, 256).
constexpr int32_t GAME_GLOW_TEXTURE_SOURCE = 0;  // the glow-source pass, but at GLOW 1
// The glow-source pass at GLOW 1, whose blur covers the whole target; the paused frame blurs
// into it.
constexpr int32_t GAME_GLOW_TEXTURE_SOURCE_FULL = 1;
constexpr int32_t GAME_GLOW_TEXTURE_BLUR = 2;
constexpr int32_t GAME_GLOW_TEXTURE_SECOND_STAGE = 3;  // the menu's straight and turned copies
constexpr int32_t GAME_GLOW_TEXTURES = 4;

// The glow size a driver blurs into, the blur target and where its composite reads from.
struct GameGlowPlan {
  bool prepass;
  bool composite;
  int32_t source_target;  // render texture the glow-source pass draws into
  int32_t blur_target;
  int32_t blur_size;
  bool second_stage;
  int32_t composite_from;
  float composite_extent;  // texture corner t of the composite
};
GameGlowPlan game_glow_plan(GameDriver driver, int32_t glow, bool render_textures);

void game_pass_set_flipper_texture(int table);
// The table scene's camera placed from the game's view, follow, distance, inclination and nudge.
void game_pass_place_camera();
void game_pass_glow_prepass(GameDriver driver, int table);
void game_pass_glow_composite(GameDriver driver);
// Back buffer, clear, the table.
void game_pass_begin_main(int table);
// Flipper shadows, the bitonio object (play and paused frames) and the flipper elements.
void game_pass_flippers(bool bitonio);
void game_pass_plunger(bool charged);
void game_pass_rubber_walls();
// The play frame's balls: main ball or multiball, pushed body, captured balls, the ball in lock 1,
// the overlay, then the shadow spots; the paused frame also puts a spot under each captured ball.
void game_pass_balls(int table, bool captured_shadows = false);
// One ball with reflection texture `texture` at the playfield point (x, y), height z; one shadow
// spot. The menu and attract frames place their balls with these.
void game_pass_draw_ball(int texture, float x, float y, float z);
void game_pass_draw_shadow(float x, float y, float z);
// Row 1 (player and ball) and, for the play and paused frames, the match row.
void game_pass_display_rows(bool match_row);
// The bumper-zone lamps drawn lit while their countdowns run, unlit when they have run out.
void game_pass_zone_lamps();
void game_pass_game_over_text();
// The drawing height of a ball at level z.
float game_ball_height(int32_t z);
