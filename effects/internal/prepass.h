// Text pre-pass of effect descriptions: comments are removed, each statement section is
// gathered into one compact text, compound assignments are spelled out and every if/else is
// flattened into straight-line code that blends both branches with a 0/1 mask. Each stage
// returns a new heap text (released with free) and grows as far as its input needs.
#pragma once

#include <string>
#include <string_view>

#include "effects/internal/effect_lists.h"

// Reserved registers of the branch flattening: the mask M and the blend scratch A and B, those of
// shader assembly ("r11", "r10", "r9") until fxc_set_reserved_registers chooses.
extern const char* fxc_mask_register;
extern const char* fxc_blend_register_a;
extern const char* fxc_blend_register_b;
void fxc_set_reserved_registers(bool shader_model3);

char* fxc_strip_comments(const char* text);
char* fxc_gather_statements(const char* text, int* position);
char* fxc_gather_lines(const char* text, int* position);
char* fxc_expand_increments(const char* gathered);
// Appends an expression taken away: every term at the outer level with its sign turned (the
// first term's, written or not), so b-c*d gives -b+c*d. Signs inside brackets, after an operator
// and in a number's exponent stay.
void fxc_negate_terms(std::string_view expression, std::string* out);
char* fxc_brace_branches(const char* gathered);
char* fxc_flatten_branches(const char* gathered);

void fxc_record_branch_statement(const char* statement, EffectBranchList* branches,
                                 int branch_flag);
void fxc_set_then_value(EffectBranchRecord* record, const char* expression);
void fxc_set_else_value(EffectBranchRecord* record, const char* expression);
