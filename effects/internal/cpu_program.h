// The CPU target's vertex program: a list of instruction records over four-float registers, each
// naming the function that performs it and pointers to its operands inside the program. The
// statement translator appends one record per vertex instruction; whoever runs a program calls
// each record's handler in order after filling the inputs, matrices and constants.
#pragma once

#include <cstdint>

constexpr int FXC_CPU_MAX_INSTRUCTIONS = 128;
constexpr int FXC_CPU_INPUT_COUNT = 10;
constexpr int FXC_CPU_OUTPUT_COUNT = 8;
constexpr int FXC_CPU_MATRIX_COUNT = 256;
constexpr int FXC_CPU_CONSTANT_COUNT = 256;
constexpr int FXC_CPU_TEMPORARY_COUNT = 12;
constexpr int FXC_CPU_WORK_BUFFER_COUNT = 5;
constexpr int FXC_CPU_HANDLER_COUNT = 56;

// Sizes of the five work buffers the translator allocates with each program.
extern const int fxc_cpu_work_buffer_sizes[FXC_CPU_WORK_BUFFER_COUNT];

enum FxcCpuOp : int32_t {
  FXC_CPU_MOV = 0,
  FXC_CPU_ADD,
  FXC_CPU_SUB,
  FXC_CPU_MUL,
  FXC_CPU_RCP,
  FXC_CPU_RSQ,
  FXC_CPU_SGE,
  FXC_CPU_SLT,
  FXC_CPU_M4X4,
  FXC_CPU_M3X3,
  FXC_CPU_CROSS,
  FXC_CPU_MAX,
  FXC_CPU_MIN,
  FXC_CPU_DP3,
  FXC_CPU_SIN,
  FXC_CPU_COS,
  FXC_CPU_TAN,
  FXC_CPU_ASIN,
  FXC_CPU_ACOS,
  FXC_CPU_ATAN,
  FXC_CPU_EXP,
  FXC_CPU_LOG,
  FXC_CPU_TGT,
  FXC_CPU_FLOOR,
  FXC_CPU_LIT,
  FXC_CPU_DPH,
  FXC_CPU_PLANE,
  FXC_CPU_ABS,
  FXC_CPU_OP_COUNT,
};

// Register kinds of a parsed operand; a negated operand has the kind negated.
enum FxcCpuRegisterKind : int32_t {
  FXC_CPU_REG_NONE = 0,
  FXC_CPU_REG_TEMP = 1,
  FXC_CPU_REG_CONST = 2,
  FXC_CPU_REG_V0 = 3,
  FXC_CPU_REG_V3 = 4,
  FXC_CPU_REG_V5 = 5,
  FXC_CPU_REG_V6 = 6,
  FXC_CPU_REG_V7 = 7,
  FXC_CPU_REG_V8 = 8,
  FXC_CPU_REG_V9 = 9,
  FXC_CPU_REG_OPOS = 10,
  FXC_CPU_REG_SPARE = 11,
  FXC_CPU_REG_OD0 = 12,
  FXC_CPU_REG_OD1 = 13,
  FXC_CPU_REG_OT0 = 14,
  FXC_CPU_REG_OT1 = 15,
  FXC_CPU_REG_OT2 = 16,
  FXC_CPU_REG_V1 = 17,
  FXC_CPU_REG_V2 = 18,
  FXC_CPU_REG_A0 = 19,
  FXC_CPU_REG_V4 = 20,
};

// Output register slots: oPos, the spare slot, oD0, oD1, oT0, oT1, oT2 (the eighth is unused).
enum FxcCpuOutput : int { FXC_CPU_OPOS = 0, FXC_CPU_OD0 = 2, FXC_CPU_OD1 = 3, FXC_CPU_OT0 = 4 };

struct CpuFloat4 {
  float v[4];  // x, y, z, w
};

struct CpuMatrix {
  float m[4][4];  // row by row
};

struct CpuInstruction;
using CpuHandler = void (*)(const CpuInstruction* instruction);

struct CpuInstruction {
  int32_t op;
  CpuHandler handler;
  CpuFloat4* destination;
  const CpuFloat4* source1;
  const CpuFloat4* source2;  // null when source 2 names a matrix or is absent
  const CpuMatrix* matrix;   // set when source 2 names one
  int32_t write_mask;        // bit 0 x, bit 1 y, bit 2 z, bit 3 w
  int32_t source1_select;    // 1, 2, 4 or 8 replicate that component; anything else: all
  int32_t source2_select;
  uint8_t relative_mode;  // 0 none, 1 source 1 was indexed, 2 source 2 was
};

struct CpuVertexProgram {
  CpuInstruction instructions[FXC_CPU_MAX_INSTRUCTIONS];
  int32_t instruction_count;
  CpuFloat4 inputs[FXC_CPU_INPUT_COUNT];    // v0 to v9
  CpuFloat4 outputs[FXC_CPU_OUTPUT_COUNT];  // FxcCpuOutput
  CpuFloat4 address;                        // a0
  CpuMatrix matrices[FXC_CPU_MATRIX_COUNT];
  CpuFloat4 constants[FXC_CPU_CONSTANT_COUNT];
  CpuFloat4 temporaries[FXC_CPU_TEMPORARY_COUNT];
  uint8_t constant_set[FXC_CPU_CONSTANT_COUNT];  // a constant is a register only when set
  void* work_buffers[FXC_CPU_WORK_BUFFER_COUNT];
};

// What fxc_parse_register reads from an operand text.
struct CpuOperand {
  int32_t kind;  // FxcCpuRegisterKind, negative for a negated operand
  int32_t index;
  int32_t mask;
};

// Makes every matrix the identity, clears the count, the set flags and the work-buffer pointers.
CpuVertexProgram* fxc_init_cpu_program(CpuVertexProgram* program);

CpuOperand fxc_parse_register(const char* operand);
// The register the operand names, or null (negated, unset constant, out of range, no register).
CpuFloat4* fxc_register_storage(CpuVertexProgram* program, const CpuOperand& operand);
// Fills the next record; false, with nothing written, once the program holds 128.
bool fxc_append_cpu_instruction(CpuVertexProgram* program, int op, const char* destination,
                                const char* source1, const char* source2);

// Two slots per op: [2 op] writes all four components, [2 op + 1] only the write mask.
extern const CpuHandler fxc_cpu_handlers[FXC_CPU_HANDLER_COUNT];
