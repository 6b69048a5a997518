// The CPU vertex program's construction, its operand parser and the instruction appender.
// Operands are written in vertex-shader assembly syntax (r3.xz, c[8+a0.x], oT0); every pointer a
// record receives lies inside its program or is null, whatever the operand text says.
#include "effects/internal/cpu_program.h"

#include <cstdlib>
#include <cstring>

const int fxc_cpu_work_buffer_sizes[FXC_CPU_WORK_BUFFER_COUNT] = {240000, 320000, 320000, 160000,
                                                                  160000};

namespace {

// Input register v<n> for n = 0 to 9, by kind.
const int32_t input_kinds[FXC_CPU_INPUT_COUNT] = {
    FXC_CPU_REG_V0, FXC_CPU_REG_V1, FXC_CPU_REG_V2, FXC_CPU_REG_V3, FXC_CPU_REG_V4,
    FXC_CPU_REG_V5, FXC_CPU_REG_V6, FXC_CPU_REG_V7, FXC_CPU_REG_V8, FXC_CPU_REG_V9,
};

struct OutputName {
  const char* name;
  int32_t kind;
};

// Names are compared whole and with case, so oT3 or opos matches none of them.
const OutputName output_names[] = {
    {"oPos", FXC_CPU_REG_OPOS}, {"oD0", FXC_CPU_REG_OD0}, {"oD1", FXC_CPU_REG_OD1},
    {"oT0", FXC_CPU_REG_OT0},   {"oT1", FXC_CPU_REG_OT1}, {"oT2", FXC_CPU_REG_OT2},
};

// Unknown letters contribute no bit. Since the bits are only ORed together, order and repetition
// are lost: xz, zx and xzz all become 5.
int32_t component_bit(char c) {
  switch (c) {
    case 'x':
    case 'X': return 1;
    case 'y':
    case 'Y': return 2;
    case 'z':
    case 'Z': return 4;
    case 'w':
    case 'W': return 8;
    default: return 0;
  }
}

// A decimal number at text, 0 when there is none; never more than the register files hold.
int32_t read_index(const char* text) {
  long value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; p++) {
    value = value * 10 + (*p - '0');
    // Stopping just past 100000 keeps the value at or below 1000009, so a long run of digits
    // overflows neither long nor int32_t. Checking the index against a register file is left to
    // the callers.
    if (value > 100000) break;
  }
  return static_cast<int32_t>(value);
}

// The closing bracket must come after the opening one; c[8 counts as having no brackets.
bool has_brackets(const char* operand) {
  const char* open = std::strchr(operand, '[');
  return open && std::strchr(open, ']');
}

// N of c[N+a0.x]: the number in front of the '+' inside the brackets.
int32_t relative_base(const char* operand) {
  const char* open = std::strchr(operand, '[');
  // c[8+a0.x] gives 8, and c[a0.x] gives 0 because no digit follows the bracket.
  return open ? read_index(open + 1) : 0;
}

// A constant without a value counts as having no storage, which is what lets the appender try a
// matrix of the same number. Constants therefore have to be set before the instructions that read
// them are appended.
CpuFloat4* constant_register(CpuVertexProgram* program, int32_t index) {
  if (index < 0 || index >= FXC_CPU_CONSTANT_COUNT || !program->constant_set[index]) return nullptr;
  return &program->constants[index];
}

const CpuMatrix* matrix_numbered(const CpuVertexProgram* program, int32_t number) {
  if (number < 0 || number >= FXC_CPU_MATRIX_COUNT) return nullptr;
  return &program->matrices[number];
}

// An indexed operand names the constant N registers past its own (the running index in a0 is
// the executor's to add). Only constants can be indexed.
CpuFloat4* indexed_storage(CpuVertexProgram* program, const CpuOperand& operand, int32_t base) {
  if (operand.kind != FXC_CPU_REG_CONST) return nullptr;
  return constant_register(program, base + operand.index);
}

}  // namespace

// Meant for a program that owns no work buffers, since their pointers are nulled without being
// freed. Temporaries, inputs, outputs and the address register are not cleared here, so they hold
// nothing meaningful until written.
CpuVertexProgram* fxc_init_cpu_program(CpuVertexProgram* program) {
  for (CpuMatrix& matrix : program->matrices) {
    for (int row = 0; row < 4; row++) {
      for (int column = 0; column < 4; column++)
        matrix.m[row][column] = row == column ? 1.0f : 0.0f;
    }
  }
  for (void*& buffer : program->work_buffers) buffer = nullptr;
  program->instruction_count = 0;
  std::memset(program->constant_set, 0, sizeof program->constant_set);
  return program;
}

// Splits an operand into kind, index and component mask. For c[8+a0.x].xy the name is cut to c,
// the mask is 3 and the index stays 0, because the 8 is read separately by relative_base. Null
// text gives no register with a full mask.
CpuOperand fxc_parse_register(const char* operand) {
  CpuOperand result = {FXC_CPU_REG_NONE, 0, 15};
  if (!operand) return result;
  int32_t sign = 1;
  if (operand[0] == '-') {
    sign = -1;
    operand++;
  }
  bool brackets = has_brackets(operand);
  // The search for the mask starts at the closing bracket; otherwise the dot of a0.x inside the
  // brackets would turn c[8+a0.x] into an operand that selects only x.
  const char* mask_from = brackets ? std::strchr(operand, ']') : operand;
  if (const char* dot = std::strchr(mask_from, '.')) {
    int32_t mask = 0;
    for (const char* p = dot + 1; *p; p++) mask |= component_bit(*p);
    // A dot followed by no known component letter counts as no mask at all, so the mask is never
    // 0.
    result.mask = mask ? mask : 15;
  }
  // The register name alone: cut at '[' (when it closes) and at '.'.
  char name[64];
  size_t length = 0;
  // Stops at 63 characters to leave room for the terminator; a longer name is cut.
  for (const char* p = operand; *p && *p != '.' && !(brackets && *p == '[') && length < 63; p++) {
    name[length++] = *p;
  }
  name[length] = 0;
  switch (name[0]) {
    case 'a': result.kind = FXC_CPU_REG_A0; break;
    case 'r':
      result.kind = FXC_CPU_REG_TEMP;
      result.index = read_index(name + 1);
      break;
    case 'c':
      result.kind = FXC_CPU_REG_CONST;
      result.index = brackets ? 0 : read_index(name + 1);
      break;
    case 'v': {
      // Accepts exactly one digit, which keeps the index within the ten input kinds: v9 is found,
      // while v10 and a bare v name no register.
      int32_t number = name[1] >= '0' && name[1] <= '9' && !name[2] ? name[1] - '0' : -1;
      result.kind = number >= 0 ? input_kinds[number] : FXC_CPU_REG_NONE;
      break;
    }
    default:
      for (const OutputName& output : output_names) {
        if (std::strcmp(name, output.name) == 0) result.kind = output.kind;
      }
  }
  // Negation travels in the sign of the kind; index and mask are the same as without the minus.
  result.kind *= sign;
  return result;
}

CpuFloat4* fxc_register_storage(CpuVertexProgram* program, const CpuOperand& operand) {
  switch (operand.kind) {
    case FXC_CPU_REG_TEMP:
      if (operand.index < 0 || operand.index >= FXC_CPU_TEMPORARY_COUNT) return nullptr;
      return &program->temporaries[operand.index];
    case FXC_CPU_REG_CONST: return constant_register(program, operand.index);
    case FXC_CPU_REG_A0: return &program->address;
    case FXC_CPU_REG_OPOS: return &program->outputs[FXC_CPU_OPOS];
    case FXC_CPU_REG_OD0: return &program->outputs[FXC_CPU_OD0];
    case FXC_CPU_REG_OD1: return &program->outputs[FXC_CPU_OD1];
    case FXC_CPU_REG_OT0:
    case FXC_CPU_REG_OT1:
    // Relies on the three texture coordinate kinds and their output slots being numbered
    // consecutively: oT2 lies two past FXC_CPU_OT0.
    case FXC_CPU_REG_OT2: return &program->outputs[FXC_CPU_OT0 + operand.kind - FXC_CPU_REG_OT0];
    default: break;
  }
  // Inputs are looked up by kind, so their kind numbers need not be consecutive, only the table's
  // order must match the input array.
  for (int n = 0; n < FXC_CPU_INPUT_COUNT; n++) {
    if (operand.kind == input_kinds[n]) return &program->inputs[n];
  }
  return nullptr;
}

// Returns false only for a full program or an unknown operation. An operand that names no register
// is still appended and counts as success; its pointer stays null and the handler then writes
// nothing.
bool fxc_append_cpu_instruction(CpuVertexProgram* program, int op, const char* destination,
                                const char* source1, const char* source2) {
  if (program->instruction_count >= FXC_CPU_MAX_INSTRUCTIONS) return false;
  if (op < 0 || op >= FXC_CPU_OP_COUNT) return false;
  CpuInstruction& record = program->instructions[program->instruction_count];
  // Clears whatever an earlier use left in the slot, so operands not given below stay null.
  record = {};
  record.op = op;
  CpuOperand target = fxc_parse_register(destination);
  record.destination = destination ? fxc_register_storage(program, target) : nullptr;
  record.write_mask = target.mask;

  CpuOperand first = fxc_parse_register(source1);
  if (source1 && has_brackets(source1)) {
    record.relative_mode = 1;
    // Only the base is resolved here: c[8+a0.x] points at constant 8, and relative_mode 1 marks
    // source1 as the indexed operand, 2 source2.
    record.source1 = indexed_storage(program, first, relative_base(source1));
  } else if (source1) {
    record.source1 = fxc_register_storage(program, first);
  }
  record.source1_select = first.mask;

  if (source2) {
    CpuOperand second = fxc_parse_register(source2);
    bool relative = has_brackets(source2);
    int32_t base = relative ? relative_base(source2) : 0;
    if (relative) record.relative_mode = 2;
    record.source2 =
        relative ? indexed_storage(program, second, base) : fxc_register_storage(program, second);
    // A constant that holds no value names the matrix of its number.
    if (!record.source2 && second.kind == FXC_CPU_REG_CONST) {
      // If c4 holds no value, the operand c4 means matrix 4. Once constant 4 is set, source2
      // points to it and the matrix stays null, so a matrix operation with that operand writes
      // nothing.
      record.matrix = matrix_numbered(program, base + second.index);
    }
    record.source2_select = second.mask;
  }
  // The range check on op above keeps this index inside the handler table. A missing destination
  // parses to mask 15 and gets the full form, whose null test stops it.
  record.handler = fxc_cpu_handlers[2 * op + (record.write_mask == 15 ? 0 : 1)];
  program->instruction_count++;
  return true;
}
