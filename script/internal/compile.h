// The statement compiler and program linking: built-ins are added, functions bound to the host
// tables, every statement compiled into encoded texts, trees and jumps, and globals initialised.
// A statement whose translation does not fit its buffers is made inert (it does nothing, and a
// condition it holds is false).
#pragma once

#include "script/internal/program.h"
#include "script/internal/tree.h"

// The rules file's line of the statement being compiled, for the log (0 outside a compile).
extern int scr_compile_line;

void scr_compile_function(ScriptFunction* function);
ScriptExprNode* scr_build_argument_nodes(const char* text, ScriptFunction* function,
                                         ScriptFunction* callee);
void scr_free_node(ScriptExprNode* node);
void scr_free_function_trees(ScriptFunction* function);
