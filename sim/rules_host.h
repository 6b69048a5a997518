// The two host tables through which a table script reaches the game: the 62 variable rows and
// 8 built-ins of rules_host_table (a compiled script names a variable by its row, so the order is
// fixed), and the BALLE fields of the host record.
#pragma once

#include "script/script.h"

constexpr int RULES_HOST_VARIABLE_ROWS = 62;
constexpr int RULES_HOST_BUILTIN_ROWS = 8;

// Variable rows, their end row, the built-in rows and their end row.
extern const ScriptHostEntry
    rules_host_table[RULES_HOST_VARIABLE_ROWS + 1 + RULES_HOST_BUILTIN_ROWS + 1];
extern const ScriptContextField rules_context_fields[6];

// Points the script library at these tables (the game does it once at start-up).
void rules_install_host_tables();
