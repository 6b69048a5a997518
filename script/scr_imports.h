// What the rules language needs of the library that runs it (the simulation, when it starts; the
// script library never links upward): the rules' host tables that a program is linked against,
// and where its diagnostics go. Tests install their own.
#pragma once

#include "script/program.h"

struct ScrImports {
  // The host variables and built-ins of the rules, and the fields of the ball record a loop
  // function reads; never null (empty tables bind nothing).
  const ScriptHostEntry* rules_host_table;
  const ScriptContextField* rules_context_fields;
  // One diagnostic line (an unreadable rules file, an abandoned tick), without its line end; null
  // drops it.
  void (*print)(const char* line);
};

// Defaults: empty host tables, diagnostics to the platform's sink.
extern ScrImports scr_imports;
void scr_reset_imports();

// Formats one diagnostic line and hands it to scr_imports.print.
void scr_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
