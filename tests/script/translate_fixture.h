// A linked program with one of each kind of variable, for the translator and evaluator tests.
#pragma once

#include <string>

#include "host_fixture.h"
#include "script/internal/compile.h"
#include "script_fixture.h"

inline const char* kTranslateSource =
    "PROG\n{\n"
    "int g;\nfloat gf;\nvector gv;\nint garr[4];\n"
    "struct pair\n{\nfloat a;\nint b[2];\n}\n"
    "struct pair gp;\nchar* gs=\"abc\";\nmatrix gm;\n"
    "int h(int n, float x, char *s)\n{\nreturn n;\n}\n"
    "void LOOP()\n{\nint x;\nfloat y;\nvector v;\nmatrix m;\nint arr[4];\nstruct pair p[2];\n"
    "char* s=\"hi\";\nfloat farr[3];\n}\n"
    "}\n";

inline ScriptProgram* linked_fixture() {
  use_test_host();
  ScriptProgram* program = load_rules(kTranslateSource);
  scr_link_program(program);
  return program;
}

// An operand: its letter and index byte.
inline std::string op(char letter, int index) {
  return std::string(1, letter) + static_cast<char>(index + 128);
}
