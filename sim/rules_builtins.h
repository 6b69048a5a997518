// The eight built-ins a table script calls: hit tests of lights, targets and locks, lock lights,
// a random number and the display message. Each reads its arguments from the callee's 12
// parameter records. Out-of-range numbers return 0 and touch nothing.
#pragma once

#include <cstdint>

#include "script/script.h"

int32_t TESTE_LIGHTS(ScriptVariable* params);
int32_t TESTE_LOCK(ScriptVariable* params);
int32_t TESTE_LOCK_LIGHT(ScriptVariable* params);
int32_t TESTE_CIBLES(ScriptVariable* params);
int32_t SET_LOCK_LIGHT(ScriptVariable* params);
int32_t RAND(ScriptVariable* params);
int32_t MSG(ScriptVariable* params);
int32_t ENDMSG(ScriptVariable* params);

// The program's one pseudo-random source (non-negative values); tests seed it.
void rules_seed_random(uint32_t seed);
int32_t rules_random();
