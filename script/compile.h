// The statement compiler and program linking: built-ins are added, functions bound to the host
// tables, every statement compiled into encoded texts, trees and jumps, and globals initialised.
#pragma once

#include "script/program.h"
#include "script/tree.h"

void scr_free_node(ScriptExprNode* node);
void scr_free_function_trees(ScriptFunction* function);
