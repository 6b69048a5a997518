// The CPU target: one CpuVertexProgram per pass, its constants filled from the declarations,
// and the vertex sections translated in their assembly form, each instruction line becoming a
// record of the pass's program. No text is kept: the records are the program.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/internal/cpu_program.h"
#include "effects/internal/statements.h"
#include "effects/internal/targets.h"

namespace {

// Builds one CPU program for a pass: the constants are copied in from the vertex symbol tables,
// then the vertex sections are translated and their instruction lines become records through
// fxc_append_cpu_line. That function writes to whatever program current_cpu_program points at, so
// fxc_generate_cpu_pass sets it before translation starts. The programs belong to the context's
// cpu_programs slots, where a new program for a pass replaces the previous one. Trouble is
// reported through fxc_refuse on the context, not by a return value.
struct CpuMnemonic {
  const char* assembly;
  // Must not be negative: cpu_op returns -1 for a mnemonic that is not in the table, and its
  // caller tests for any value below zero.
  int op;
};

// The assembly mnemonics with an operation of their own; "cross" to "abs" are written only by
// the CPU forms of the built-in functions.
const CpuMnemonic cpu_mnemonics[] = {
    {"mov", FXC_CPU_MOV},     {"mova", FXC_CPU_MOV},  {"add", FXC_CPU_ADD},
    {"sub", FXC_CPU_SUB},     {"mul", FXC_CPU_MUL},   {"rcp", FXC_CPU_RCP},
    {"rsq", FXC_CPU_RSQ},     {"sge", FXC_CPU_SGE},   {"slt", FXC_CPU_SLT},
    {"m4x4", FXC_CPU_M4X4},   {"m3x3", FXC_CPU_M3X3}, {"cross", FXC_CPU_CROSS},
    {"max", FXC_CPU_MAX},     {"min", FXC_CPU_MIN},   {"dp3", FXC_CPU_DP3},
    {"sin", FXC_CPU_SIN},     {"cos", FXC_CPU_COS},   {"tan", FXC_CPU_TAN},
    {"asin", FXC_CPU_ASIN},   {"acos", FXC_CPU_ACOS}, {"atan", FXC_CPU_ATAN},
    {"exp", FXC_CPU_EXP},     {"log", FXC_CPU_LOG},   {"tgt", FXC_CPU_TGT},
    {"floor", FXC_CPU_FLOOR}, {"lit", FXC_CPU_LIT},   {"dph", FXC_CPU_DPH},
    {"plane", FXC_CPU_PLANE}, {"abs", FXC_CPU_ABS},
};

// Exact, case-sensitive search. "mova" gives the same operation as "mov", while "mad" has no entry
// because fxc_append_cpu_line splits it before looking here.
int cpu_op(const std::string& mnemonic) {
  for (const CpuMnemonic& entry : cpu_mnemonics) {
    if (mnemonic == entry.assembly) return entry.op;
  }
  return -1;
}

// Takes the pointer by reference so that the owner's slot becomes null and a second call does
// nothing. The work buffers go first, since their addresses are held in the program itself.
void free_program(CpuVertexProgram*& program) {
  if (!program) return;
  for (void*& buffer : program->work_buffers) {
    std::free(buffer);
    buffer = nullptr;
  }
  program->instruction_count = 0;
  std::free(program);
  program = nullptr;
}

void refuse_line(EffectCompileContext* context, const char* reason, const std::string& line) {
  std::string what = std::string(reason) + ": " + line;
  fxc_refuse(context, what.c_str());
}

// The operands are the destination, then one or two sources. A two-operand instruction such as
// "mov r0,r1" passes a null second source, and anything after the third operand is not read.
void append(EffectCompileContext* context, int op, const std::vector<std::string>& operands,
            const std::string& line) {
  const char* source2 = operands.size() > 2 ? operands[2].c_str() : nullptr;
  if (operands.size() < 2) {
    refuse_line(context, "an instruction without its operands", line);
  } else if (!fxc_append_cpu_instruction(context->current_cpu_program, op, operands[0].c_str(),
                                         operands[1].c_str(), source2)) {
    refuse_line(context, "more than 128 instructions in the CPU program", line);
  }
}

// The high half of a type word is a register count, with zero or less taken as 1, and the low half
// is the type. A symbol with a value text gets its four floats; a vector without one is zeroed and
// still marked as set; other symbols without a value are left as fxc_init_cpu_program made them.
void fill_constants(EffectCompileContext* context, CpuVertexProgram* program) {
  for (int r = 0; r < FXC_CONSTANT_REGISTERS; r++) {
    if (!context->vertex_symbol_names[r]) continue;
    int32_t word = context->vertex_type_words[r];
    int registers = (word >> 16) > 0 ? word >> 16 : 1;
    if (context->vertex_value_texts[r]) {
      std::memcpy(program->constants[r].v, context->vertex_values[r], sizeof(float) * 4);
      program->constant_set[r] = 1;
    } else if ((word & 0xFFFF) == FXC_SYM_VECTOR) {
      // A vector at register 10 with a count of 3 clears registers 10, 11 and 12. The second test
      // stops a count that would run past the end of the constants.
      for (int k = 0; k < registers && r + k < FXC_CPU_CONSTANT_COUNT; k++) {
        program->constants[r + k] = {{0, 0, 0, 0}};
        program->constant_set[r + k] = 1;
      }
    }
  }
}

}  // namespace

void fxc_generate_cpu_pass(EffectCompileContext* context, int pass,
                           const FxcPassSections& sections) {
  CpuVertexProgram*& slot = context->cpu_programs[pass];
  free_program(slot);
  auto* program = static_cast<CpuVertexProgram*>(std::calloc(1, sizeof(CpuVertexProgram)));
  if (!program) {
    fxc_refuse(context, "no memory for the CPU program");
    return;
  }
  fxc_init_cpu_program(program);
  // Stored before the work buffers are allocated, so the context already owns the program if one
  // of those allocations fails.
  slot = program;
  context->current_cpu_program = program;
  for (int i = 0; i < FXC_CPU_WORK_BUFFER_COUNT; i++) {
    program->work_buffers[i] = std::calloc(1, static_cast<size_t>(fxc_cpu_work_buffer_sizes[i]));
    if (!program->work_buffers[i]) fxc_refuse(context, "no memory for the CPU program");
  }
  fill_constants(context, program);
  context->pixel_context = 0;
  context->terminate_statements = 0;
  // Cleared for each pass, so that the register check at the end sees only what this pass used.
  for (int32_t& used : context->temp_used) used = 0;
  EffectLineList lines;  // the assembly text is only the way to the records
  list_init(lines);
  for (const char* text : sections.vertex) {
    if (text) fxc_translate_section(text, &lines, context);
  }
  fxc_clear_lines(&lines);
  // The translator's register table is larger than the CPU program's, so a mark at or above
  // FXC_CPU_TEMPORARY_COUNT means the pass cannot be run from these records.
  for (int r = FXC_CPU_TEMPORARY_COUNT; r < FXC_TEMPORARY_COUNT; r++) {
    if (context->temp_used[r])
      fxc_refuse(context, "the CPU program has twelve temporary registers");
  }
}

void fxc_append_cpu_line(EffectCompileContext* context, const char* line) {
  if (!context->current_cpu_program) return;
  std::string mnemonic;
  std::vector<std::string> operands;
  fxc_split_instruction(line, &mnemonic, &operands);
  if (mnemonic == "mad" && operands.size() == 4) {
    // a * b + c through a temporary of the statement: the records have no multiply-add.
    int t = fxc_alloc_temp(context);
    if (t >= FXC_CPU_TEMPORARY_COUNT) {
      refuse_line(context, "no temporary register left for the CPU program", line);
      return;
    }
    std::string temp = "r" + std::to_string(t);
    // With t = 4, "mad r0,r1,r2,r3" becomes mul r4,r1,r2 and add r0,r4,r3. The product goes to the
    // temporary because the destination may also be the addend: in "mad r3,r1,r2,r3" a product
    // written to r3 would destroy the value still to be added.
    append(context, FXC_CPU_MUL, {temp, operands[1], operands[2]}, line);
    append(context, FXC_CPU_ADD, {operands[0], temp, operands[3]}, line);
    return;
  }
  int op = cpu_op(mnemonic);
  // A "mad" that does not have exactly four operands also ends here, as the table has no entry for
  // it.
  if (op < 0) {
    refuse_line(context, "the CPU program has no instruction for", line);
    return;
  }
  append(context, op, operands, line);
}

// Empty slots are accepted. Clearing current_cpu_program makes fxc_append_cpu_line ignore further
// lines instead of writing to a freed program.
void fxc_free_cpu_programs(EffectCompileContext* context) {
  for (CpuVertexProgram*& program : context->cpu_programs) free_program(program);
  context->current_cpu_program = nullptr;
}
