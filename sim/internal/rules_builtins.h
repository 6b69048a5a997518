// The built-ins a table script calls besides those of the face: hit tests of lights and locks,
// lock lights, a random number and the end of the display message. Each reads its arguments from
// the callee's 12 parameter records. Out-of-range numbers return 0 and touch nothing.
#pragma once

#include <cstdint>

#include "sim/sim.h"

int32_t TESTE_LIGHTS(ScriptVariable* params);
int32_t TESTE_LOCK(ScriptVariable* params);
int32_t TESTE_LOCK_LIGHT(ScriptVariable* params);
int32_t SET_LOCK_LIGHT(ScriptVariable* params);
int32_t RAND(ScriptVariable* params);
int32_t ENDMSG(ScriptVariable* params);
