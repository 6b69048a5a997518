// The two host tables through which a table script reaches the game: the 62 variable rows and
// 8 built-ins of rules_host_table (a compiled script names a variable by its row, so the order is
// fixed), and the BALLE fields of the host record; and the host variables that the game's frame
// drivers read and set as well as the rules: lights, locks, launch and multiball requests, jingle
// requests, the ball's hits and the table's slide. The rest of the rules state is the
// simulation's own.
#pragma once

#include <cstdint>

#include "script/script.h"

constexpr int RULES_LIGHT_COUNT = 128;

// Each light's state, as the lamps show it: 0 off, 1 on, other values the rules' blink phases.
extern int32_t rules_lights[RULES_LIGHT_COUNT];
// Rules ticks before each light may become a lock light again, after a lock there let its ball go.
extern int32_t rules_lightlocks[RULES_LIGHT_COUNT];
// 1 once the launched ball has run the whole launch lane, 0 from the next serve.
extern int32_t rules_bille_lancee;
// A countdown of table 2's own rules.
extern int32_t rules_bitonio;
// Where the ball stands between a serve and play (RulesLaunch).
extern int32_t rules_lancer_balle;
enum RulesLaunch : int32_t {
  RULES_LAUNCH_IN_PLAY = 0,     // launched: the ball is on the playfield
  RULES_LAUNCH_SERVE = 1,       // a ball is to be served: the next serve puts it on the plunger
  RULES_LAUNCH_AT_PLUNGER = 2,  // served: the ball waits on the plunger for its launch
};
// The guide path (ramp) the main ball follows, -1 when it rolls free on the playfield.
extern int32_t rules_la_balle_suit_trajec;
// Lock 1 holds a ball: 1 just taken, 2 once its marker is drawn, 0 empty.
extern int32_t rules_balle_bloquee;
// Rules ticks after lock 1 let its ball go before it may take another.
extern int32_t rules_attente_balle_bloquee;
// The ball save: while above 0 (rules ticks), a drained ball is served again without counting.
extern int32_t rules_shootagain;
// 1 asks for an extra ball for the current player; the play frame grants it and clears it.
extern int32_t rules_extraball;
// 1 while a multiball runs with the balls of sim_multiball_balls in place of the main ball.
extern int32_t rules_lancer_multibilles;
// 1 asks the rules to start the multiball from the balls the locks hold.
extern int32_t rules_set_multibilles;
// Balls the locks hold for a multiball.
extern int32_t rules_nbredebillescapturees;
// Balls in play during a multiball.
extern int32_t rules_nbredebillesenjeu;
// Jingle requests, 1 until the play frame has played the table's jingle: ramp 1, ramp 2, special,
// flipper passage, cave passage.
extern int32_t rules_jingle1, rules_jingle2, rules_jinglespecial, rules_jingleflip,
    rules_jinglecave;
// 1 when the main ball hit a bumper in this frame's physics.
extern int32_t rules_collisionbumper;
// 1 when the main ball hit a flipper in this frame's physics.
extern int32_t rules_collisionflipper;
// The ramp the ball passed this frame: k + 1 run forward, -(k + 1) backward, 0 none.
extern int32_t rules_rampe;
// Points scored and not yet on the score, which the rules roll up into it a part each tick.
extern int32_t rules_incscore;
// Display frames the bonus value stays on the score display.
extern int32_t rules_ibonus;
// Rules ticks a second (60), which turns seconds into ticks.
extern float rules_frames;
// The plunger's charge while the ball waits on it, then the ball's speed along a guide path.
extern float rules_vitesse;
// The camera's move to a ball taken elsewhere by a lock or a serve (RulesTranslation); the ball
// physics waits while it runs.
extern int32_t rules_translation;
enum RulesTranslation : int32_t {
  RULES_TRANSLATION_NONE = 0,
  RULES_TRANSLATION_ASKED = 1,   // the play frame starts the move
  RULES_TRANSLATION_MOVING = 2,  // the camera moves; it sets NONE when it arrives
};
// Where the camera's move starts: the ball's place before it was taken.
extern float rules_tx, rules_ty;

constexpr int RULES_HOST_VARIABLE_ROWS = 62;
constexpr int RULES_HOST_BUILTIN_ROWS = 8;

// Variable rows, their end row, the built-in rows and their end row.
extern const ScriptHostEntry
    rules_host_table[RULES_HOST_VARIABLE_ROWS + 1 + RULES_HOST_BUILTIN_ROWS + 1];
extern const ScriptContextField rules_context_fields[6];

// Points the script library at these tables (the game does it once at start-up).
void rules_install_host_tables();
