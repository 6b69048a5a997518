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

extern int32_t rules_lights[RULES_LIGHT_COUNT];
extern int32_t rules_lightlocks[RULES_LIGHT_COUNT];
extern int32_t rules_bille_lancee;
extern int32_t rules_bitonio;
extern int32_t rules_lancer_balle;
extern int32_t rules_la_balle_suit_trajec;
extern int32_t rules_balle_bloquee;
extern int32_t rules_attente_balle_bloquee;
extern int32_t rules_shootagain;
extern int32_t rules_extraball;
extern int32_t rules_lancer_multibilles;
extern int32_t rules_set_multibilles;
extern int32_t rules_nbredebillescapturees;
extern int32_t rules_nbredebillesenjeu;
extern int32_t rules_jingle1, rules_jingle2, rules_jinglespecial, rules_jingleflip,
    rules_jinglecave;
extern int32_t rules_collisionbumper;
extern int32_t rules_collisionflipper;
extern int32_t rules_rampe;
extern int32_t rules_incscore;
extern int32_t rules_ibonus;
extern float rules_frames;
extern float rules_vitesse;
extern int32_t rules_translation;
extern float rules_tx, rules_ty;

constexpr int RULES_HOST_VARIABLE_ROWS = 62;
constexpr int RULES_HOST_BUILTIN_ROWS = 8;

// Variable rows, their end row, the built-in rows and their end row.
extern const ScriptHostEntry
    rules_host_table[RULES_HOST_VARIABLE_ROWS + 1 + RULES_HOST_BUILTIN_ROWS + 1];
extern const ScriptContextField rules_context_fields[6];

// Points the script library at these tables (the game does it once at start-up).
void rules_install_host_tables();
