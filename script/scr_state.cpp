// Every mutable global of the rules language, with its start value, and scr_reset_state, which
// puts each back to it. The programs start unbuilt (their globals and types live on the heap) and
// are built by the first call that takes one; the reset frees them, the spare function records
// and the work strings, and leaves them unbuilt again.
#include <cstdlib>

#include "platform/diagnostics.h"
#include "platform/library_state.h"
#include "script/internal/compile.h"
#include "script/internal/parser.h"
#include "script/internal/program.h"
#include "script/internal/run.h"
#include "script/internal/scr_imports.h"
#include "script/internal/strings.h"
#include "script/internal/translate.h"
#include "script/script.h"

namespace {
const ScriptHostEntry scr_empty_host_table[] = {
    {SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};
const ScriptContextField scr_empty_context_fields[] = {{-1, nullptr}};
constexpr ScrImports scr_default_imports = {scr_empty_host_table, scr_empty_context_fields,
                                            plat_print};
}  // namespace

// ---- The programs (script.h, program.h) ---------------------------------------------------------
VELLORAN_STATE(scr) ScriptProgram scr_programs[SCR_PROGRAM_COUNT];
VELLORAN_STATE(scr) ScriptProgram* scr_current_program = nullptr;
VELLORAN_STATE(scr) bool scr_programs_built = false;
VELLORAN_STATE(scr) ScriptFunction* scr_spare_functions[SCR_SPARE_FUNCTION_COUNT];
VELLORAN_STATE(scr) int scr_spare_function_count = 0;

// ---- The parse log and the body parse (script.h, parser.h) --------------------------------------
VELLORAN_STATE(scr) char scr_parse_error_log[SCR_LOG_SIZE];
VELLORAN_STATE(scr) int32_t scr_parse_error_position = 0;
VELLORAN_STATE(scr) char scr_log_function[SCR_TEXT_SIZE];
VELLORAN_STATE(scr) ScriptBodyParse scr_body_parse;

// ---- The text routines' buffers (strings.h) -----------------------------------------------------
VELLORAN_STATE(scr) char scr_enclosed[SCR_ENCLOSED_SIZE];
VELLORAN_STATE(scr) char scr_literal[SCR_EDIT_SIZE];
VELLORAN_STATE(scr) char scr_comma_item[SCR_EDIT_SIZE];
VELLORAN_STATE(scr) float scr_vector_result[3];

// ---- The translator's work strings and results (translate.h) ------------------------------------
VELLORAN_STATE(scr) bool scr_translation_failed = false;
VELLORAN_STATE(scr) char (*scr_work_strings)[SCR_WORK_STRING_SIZE] = nullptr;
VELLORAN_STATE(scr) int scr_work_used = 0;
VELLORAN_STATE(scr) char scr_empty_piece[1];
VELLORAN_STATE(scr) char scr_argument_result[SCR_EDIT_SIZE];
VELLORAN_STATE(scr) char scr_method_result[SCR_WORK_STRING_SIZE];

// ---- The statement compiler (compile.h) ---------------------------------------------------------
VELLORAN_STATE(scr) int scr_compile_line = 0;

// ---- The runs in progress (run.h) ---------------------------------------------------------------
VELLORAN_STATE(scr) int scr_call_depth = 0;
VELLORAN_STATE(scr) bool scr_runs_aborted = false;
VELLORAN_STATE(scr) int64_t scr_loop_turns = 0;
VELLORAN_STATE(scr) int scr_quiet_functions = 0;
VELLORAN_STATE(scr) int32_t scr_loop_limit = SCR_DEFAULT_LOOP_LIMIT;
VELLORAN_STATE(scr) char scr_empty_text[1];

// ---- What the language needs from above (script.h) ----------------------------------------------
VELLORAN_STATE(scr) ScrImports scr_imports = scr_default_imports;

VELLORAN_STATE_START(scr);

void scr_reset_imports() { scr_state_start.restore(scr_imports); }

void scr_reset_state() {
  scr_destroy_programs();  // the programs' globals and types, and the spare function records
  free(scr_work_strings);
  scr_state_start.restore_all();
}
