// Helpers shared by the script tests: rules texts with CR LF line ends written to temporary
// files, and a program slot emptied before each use.
#pragma once

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/internal/parser.h"
#include "script/internal/program.h"
#include "script/internal/stream.h"
#include "tests/support/temp_folder.h"

// "\n" becomes CR LF, as the rules files have it.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One folder for the whole test program, removed at its exit.
inline std::string fixture_folder() {
  static const TempFolder folder("script");
  return folder.path().string();
}

inline std::string write_fixture(const std::string& name, const std::string& bytes) {
  std::string path = fixture_folder() + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  return path;
}

// An emptied program made current.
inline ScriptProgram* fresh_program(int slot = 5) {
  ScriptProgram* program = &scr_programs[slot];
  scr_free_program(program);
  scr_current_program = program;
  return program;
}

// Loads a rules text (LF line ends in the source, CR LF in the file) into a fresh program.
inline ScriptProgram* load_rules(const std::string& text, int slot = 5) {
  ScriptProgram* program = fresh_program(slot);
  scr_load_source(write_fixture("code.txt", crlf(text)).c_str());
  return program;
}

inline ScriptFunction* find_function(ScriptProgram* program, const char* name) {
  for (ScriptFunction* f = program->function_list; f; f = f->next)
    if (std::string(f->name) == name) return f;
  return nullptr;
}

inline std::string parse_log() { return std::string(scr_parse_error_log); }
