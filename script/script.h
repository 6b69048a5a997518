// The public face of the table rules language: one program per table number, filled from the
// table's rules file, linked against the host tables and run by the rules tick.
//   scr_current_program = &scr_programs[number];
//   scr_load_source("DATA/TABLES/<folder>/SCRIPT/code.txt");
//   scr_link_program(scr_current_program);
//   scr_run_function(program->open_function, nullptr);      // on reset
//   scr_run_function(program->loop_function, &ball_record);  // every rules tick
//   scr_free_program(program);                              // at exit
// Subsystem 2 points scr_rules_host_table and scr_rules_context_fields at its tables first.
#pragma once

#include "script/compile.h"
#include "script/program.h"
#include "script/run.h"
#include "script/stream.h"
