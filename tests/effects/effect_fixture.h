// Helpers of the effect compiler tests: a heap context that is built and released with the
// test, the lines of a line list, a translation of a description text, and the built-in effect
// texts read from the .fx files the engine compiles in.
#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/internal/compile_context.h"
#include "effects/internal/effect_text.h"
#include "effects/internal/prepass.h"
#include "effects/internal/program_headers.h"
#include "effects/internal/statements.h"
#include "effects/internal/symbols.h"
#include "effects/internal/translate.h"

struct ContextDeleter {
  void operator()(EffectCompileContext* context) const {
    fxc_free_context(context);
    std::free(context);
  }
};
using ContextPtr = std::unique_ptr<EffectCompileContext, ContextDeleter>;

// The built-in effect text of that name (engine/effects/<name>.fx), empty when there is none.
inline std::string builtin_description(const std::string& name) {
  std::ifstream in(std::string(VELLORAN_BUILTIN_EFFECTS) + "/" + name + ".fx", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline ContextPtr new_context() {
  auto* context = static_cast<EffectCompileContext*>(std::malloc(sizeof(EffectCompileContext)));
  fxc_init_context(context);
  fxc_reset_context(context);
  return ContextPtr(context);
}

inline std::vector<std::string> lines_of(const EffectLineList& list) {
  std::vector<std::string> lines;
  for (EffectLine* line = list.head; line; line = line->next) lines.push_back(line->text);
  return lines;
}

// Capability bits of a device that has every capability, and of one that has none.
constexpr uint32_t ALL_CAPS = FXC_CAP_MULTITEXTURE | FXC_CAP_DOT3 | FXC_CAP_PS14 | FXC_CAP_PS20;
constexpr uint32_t NO_CAPS = 0;

struct Translated {
  ContextPtr context;
  bool ok;
  std::string text;  // the joined effect text, empty when the translation failed
};

inline Translated translate(const std::string& description, uint32_t caps = NO_CAPS) {
  Translated t{new_context(), false, {}};
  t.ok = fxc_translate_description(description.c_str(), t.context.get(),
                                   FXC_TARGET_D3D9 | FXC_DECL_IN_ASM | caps);
  if (t.ok) {
    char* text = fxc_join_effect_text(t.context.get());
    t.text = text;
    std::free(text);
  }
  return t;
}

// The lines of a text, without their line feeds and with leading blanks removed.
inline std::vector<std::string> trimmed_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t first = line.find_first_not_of(' ');
    lines.push_back(first == std::string::npos ? std::string() : line.substr(first));
    start = end + 1;
  }
  return lines;
}

// A context set up as the driver leaves it before a program's statements: the output form,
// the register aliases, the vertex header's input aliases for XYZ NORMAL TEX0 and the
// constants a, b, c (vectors), M (a matrix) and the driver's fixed constants.
enum ProgramForm { FORM_MODEL1, FORM_MODEL2, FORM_HLSL };

inline ContextPtr program_context(ProgramForm form, bool pixel = false) {
  ContextPtr context = new_context();
  EffectCompileContext* c = context.get();
  c->model2x = form != FORM_MODEL1;
  c->hlsl = form == FORM_HLSL;
  c->terminate_statements = form == FORM_HLSL;
  fxc_set_reserved_registers(form == FORM_HLSL);
  Translated declarations = translate("[DEFINES] VECTOR a; VECTOR b; VECTOR c; MATRIX M;\n");
  // translate appends trigo_mod (c7) to trigo_cst4 (c11) behind the declarations.
  for (int r = 0; r < FXC_CONSTANT_REGISTERS; r++) {
    if (!declarations.context->vertex_symbol_names[r]) continue;
    c->vertex_symbol_names[r] = fxc_duplicate(declarations.context->vertex_symbol_names[r]);
    c->vertex_type_words[r] = declarations.context->vertex_type_words[r];
  }
  c->vertex_register_count = declarations.context->vertex_register_count;
  fxc_write_register_aliases(c, 2);
  fxc_write_vertex_header(c, 0, FXC_DECL_IN_ASM | FXC_TARGET_D3D9 | 0x4 | 0x8 | 0x40, 0x54);
  for (EffectLineList* list : {&c->effect_lines, &c->hlsl_globals, &c->hlsl_declarations})
    fxc_clear_lines(list);
  fxc_clear_variables(c);
  c->pixel_context = pixel;
  return context;
}
