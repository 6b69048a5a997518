// The host tables a table script is linked against: the variable rows and built-ins of
// rules_host_table, in a fixed order since a compiled script names a variable by its row, and
// the fields of the BALLE record, which rules_install_host_tables hands to the script library.
#include "sim/rules_host.h"

#include "sim/internal/rules_builtins.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/sim_config.h"

// Binds the names a table script uses to the game's own globals and functions. Each macro builds
// one row, filling only the pointer that suits its kind and leaving the others null, so a row
// carries an address and no copy of the value. The finished tables are constant data; the one
// function here stores their addresses in the script library's import record, through which the
// library finds them.
#define HOST_INT(name, var) \
  { SCR_HOST_INT, name, &(var), nullptr, nullptr, nullptr, 0 }
// The address goes in the float slot, so a row whose macro does not match its variable's type
// fails to compile.
#define HOST_FLOAT(name, var) \
  { SCR_HOST_FLOAT, name, nullptr, &(var), nullptr, nullptr, 0 }
// The array decays to a pointer to its first element, so n is the row's only record of the length
// and must not exceed the storage behind it.
#define HOST_ARRAY(name, var, n) \
  { SCR_HOST_INT_ARRAY, name, (var), nullptr, nullptr, nullptr, (n) }
// The text is a whole C-style declaration, not a bare name. The C++ compiler does not compare it
// with fn, so a changed parameter list has to be edited in both.
#define HOST_BUILTIN(text, fn) \
  { SCR_HOST_BUILTIN, text, nullptr, nullptr, (fn), nullptr, 0 }
#define HOST_END \
  { SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0 }

// The header declares this array with 62 + 1 + 8 + 1 = 72 rows, so adding or removing one without
// changing its constants fails to compile. COLLISIONBUMPER and COLLISION_AVEC_BUMPER are two rows
// over one variable. CIBLES exposes 64 targets although its storage holds 128.
const ScriptHostEntry rules_host_table[] = {
    HOST_INT("VAR1", rules_var1),
    HOST_INT("VAR2", rules_var2),
    HOST_INT("VAR3", rules_var3),
    HOST_INT("NUMERO", rules_numero),
    HOST_INT("BILLE_LANCEE", rules_bille_lancee),
    HOST_INT("BITONIO", rules_bitonio),
    HOST_INT("MULTI", rules_multi),
    HOST_ARRAY("LIGHTS", rules_lights, RULES_LIGHT_COUNT),
    HOST_ARRAY("CIBLES", rules_cibles, RULES_TARGET_COUNT),
    HOST_ARRAY("LIGHTLOCKS", rules_lightlocks, RULES_LIGHT_COUNT),
    HOST_INT("RAMPE", rules_rampe),
    HOST_INT("BALLE_BLOQUEE", rules_balle_bloquee),
    HOST_INT("ATTENTE_BALLE_BLOQUEE", rules_attente_balle_bloquee),
    HOST_INT("EXTRABALL", rules_extraball),
    HOST_INT("JINGLE1", rules_jingle1),
    HOST_INT("JINGLE2", rules_jingle2),
    HOST_INT("JINGLESPECIAL", rules_jinglespecial),
    HOST_INT("JINGLEFLIP", rules_jingleflip),
    HOST_INT("JINGLECAVE", rules_jinglecave),
    HOST_INT("BESTSCORE", rules_bestscore),
    HOST_FLOAT("FRAMES", rules_frames),
    HOST_INT("TRANSLATION", rules_translation),
    HOST_INT("LANCER_BALLE", rules_lancer_balle),
    HOST_INT("INCTRANSLATION", rules_inctranslation),
    HOST_FLOAT("VITESSE", rules_vitesse),
    HOST_INT("COLLISIONBUMPER", rules_collisionbumper),
    HOST_INT("COLLISIONFLIPPER", rules_collisionflipper),
    HOST_INT("VALEUR_BONUS", rules_valeur_bonus),
    HOST_INT("iBONUS", rules_ibonus),
    HOST_INT("FLIPPERDROIT", rules_flipperdroit),
    HOST_INT("FLIPPERGAUCHE", rules_flippergauche),
    HOST_FLOAT("TX", rules_tx),
    HOST_FLOAT("TY", rules_ty),
    HOST_ARRAY("ATTENTE_CIBLES", rules_attente_cibles, RULES_TARGET_COUNT),
    HOST_INT("INCSCORE", rules_incscore),
    HOST_INT("SHOOTAGAIN", rules_shootagain),
    HOST_INT("COLLISION_AVEC_BUMPER", rules_collisionbumper),
    HOST_INT("LA_BALLE_SUIT_TRAJEC", rules_la_balle_suit_trajec),
    HOST_INT("CLIGNO", rules_cligno),
    HOST_INT("CLIGNO2", rules_cligno2),
    HOST_INT("LOCK2.x", sim_lock2.x),
    HOST_INT("LOCK2.y", sim_lock2.y),
    HOST_INT("LOCK2.x1", sim_lock2.x1),
    HOST_INT("LOCK2.y1", sim_lock2.y1),
    HOST_INT("LOCK2.x2", sim_lock2.x2),
    HOST_INT("LOCK2.y2", sim_lock2.y2),
    HOST_INT("LOCK1.x", sim_lock1.x),
    HOST_INT("LOCK1.y", sim_lock1.y),
    HOST_INT("LOCK1.x1", sim_lock1.x1),
    HOST_INT("LOCK1.y1", sim_lock1.y1),
    HOST_INT("LOCK1.x2", sim_lock1.x2),
    HOST_INT("LOCK1.y2", sim_lock1.y2),
    HOST_INT("LOCK3.x", sim_lock3.x),
    HOST_INT("LOCK3.y", sim_lock3.y),
    HOST_INT("LOCK3.x1", sim_lock3.x1),
    HOST_INT("LOCK3.y1", sim_lock3.y1),
    HOST_INT("LOCK3.x2", sim_lock3.x2),
    HOST_INT("LOCK3.y2", sim_lock3.y2),
    HOST_INT("NBREDEBILLESCAPTUREES", rules_nbredebillescapturees),
    HOST_INT("NBREDEBILLESENJEU", rules_nbredebillesenjeu),
    HOST_INT("LANCER_MULTIBILLES", rules_lancer_multibilles),
    HOST_INT("SET_MULTIBILLES", rules_set_multibilles),
    HOST_END,
    HOST_BUILTIN("int TESTE_LOCK_LIGHT(int n,float x,float y)", TESTE_LOCK_LIGHT),
    HOST_BUILTIN("int TESTE_CIBLES(int n,float x,float y)", TESTE_CIBLES),
    HOST_BUILTIN("int TESTE_LIGHTS(int n,float x,float y)", TESTE_LIGHTS),
    HOST_BUILTIN("int SET_LOCK_LIGHT(int n)", SET_LOCK_LIGHT),
    HOST_BUILTIN("int TESTE_LOCK(int n,float x,float y)", TESTE_LOCK),
    HOST_BUILTIN("int RAND(int rnd)", RAND),
    HOST_BUILTIN("int MSG(int wait,int value,char *name)", MSG),
    HOST_BUILTIN("int ENDMSG(int wait,int value,char *name)", ENDMSG),
    HOST_END,
};

// A row gives only type and name, so its position must match the leading words of BallRecord: x,
// y, z, vx, vy, with the integer z third. Reordering either side alone would make scripts read the
// wrong word.
const ScriptContextField rules_context_fields[] = {
    {SCR_HOST_FLOAT, "BALLE.x"},  {SCR_HOST_FLOAT, "BALLE.y"},  {SCR_HOST_INT, "BALLE.Z"},
    {SCR_HOST_FLOAT, "BALLE.vx"}, {SCR_HOST_FLOAT, "BALLE.vy"}, {SCR_HOST_END, nullptr},
};

// Only pointers are stored, which stay valid because both tables live for the whole run; calling
// it again just stores the same addresses.
void rules_install_host_tables() {
  scr_imports.rules_host_table = rules_host_table;
  scr_imports.rules_context_fields = rules_context_fields;
}
