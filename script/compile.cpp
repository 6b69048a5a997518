// The statement compiler and program linking (see compile.h).
#include "script/compile.h"

#include <cstdlib>

void scr_free_node(ScriptExprNode* node) {
  if (!node) return;
  scr_free_node(node->left);
  scr_free_node(node->right);
  scr_free_node(node->sub);
  scr_free_node(node->member_sub);
  free(node->text);
  free(node);
}

void scr_free_function_trees(ScriptFunction* function) {
  for (int i = 0; i < function->statement_count; ++i) {
    ScriptStatement& statement = function->statements[i];
    scr_free_node(statement.tree1);
    scr_free_node(statement.tree2);
    scr_free_node(statement.tree3);
    statement.tree1 = statement.tree2 = statement.tree3 = nullptr;
  }
}
