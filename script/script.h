// The public face of the table rules language: one program per table number, filled from the
// table's rules file, linked against the host tables and run by the rules tick.
//   scr_current_program = &scr_programs[number];
//   scr_load_source("DATA/TABLES/<folder>/SCRIPT/code.txt");
//   scr_link_program(scr_current_program);
//   scr_run_function(program->open_function, nullptr);      // on reset
//   scr_run_function(program->loop_function, &ball_record);  // every rules tick
//   scr_free_program(program);                              // at exit
// The simulation points scr_imports.rules_host_table and .rules_context_fields at its tables first.
#pragma once

#include <cstdint>

#include "script/compile.h"
#include "script/program.h"
#include "script/run.h"
#include "script/scr_imports.h"
#include "script/stream.h"

// The parse log of the program read last: one line per problem, and how much of it is written
// (0 when the program parsed cleanly).
constexpr int SCR_LOG_SIZE = 5120;
extern char scr_parse_error_log[SCR_LOG_SIZE];
extern int32_t scr_parse_error_position;
