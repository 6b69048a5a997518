// Internal to effects/: the error-line routines behind the compiler's failure messages, which map a
// line of the translated effect back to the description line at fault.
#pragma once

#include "effects/effects.h"
#include "effects/internal/compile_context.h"

// Error-line routines.
// The line fxc_read_line returns, overwritten by the next call.
constexpr int FXC_LINE_BUFFER_SIZE = 1024;
extern char fxc_line_buffer[FXC_LINE_BUFFER_SIZE];
char* fxc_read_line(const char* text, int* position);
char* fxc_number_lines(const char* text, bool numbering);
void fxc_normalize_increment(const char* statement, char* output, int capacity);
int fxc_count_lines(const char* text);
int fxc_find_block_end(const char* text, int line);
int fxc_find_script_line(const char* statement, const char* description);
int fxc_find_script_line_after(const char* text, const char* description, int first_line);
int fxc_find_line_in_pass(const char* text, const char* description, int pass);
int fxc_parse_error_line(const char* message);
int fxc_map_effect_line(const char* description, int effect_line, const char* effect_text,
                        EffectCompileContext* context);
