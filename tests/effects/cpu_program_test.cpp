// The CPU vertex program: operand parsing, where each record's pointers land, the full and
// masked handler of every operation, and the limits (128 records, negated operands).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects/internal/cpu_program.h"

namespace {

// Checks the CPU vertex program at three levels: operand text parsed to a kind, index and mask;
// operands resolved to pointers in appended records; and handlers run on four-component vectors.
// Most tests build a fresh initialised program with the helper here, append instructions as text,
// then inspect the records or call each record's handler in order. The operation tests at the end
// skip the parser and appender, filling a record by hand and picking its handler from the table.
// Records point into the program's own registers, so the owning pointer must outlive every use of
// them.
std::unique_ptr<CpuVertexProgram> new_program() {
  auto program = std::make_unique<CpuVertexProgram>();
  fxc_init_cpu_program(program.get());
  return program;
}

// Mask bits are x=1, y=2, z=4 and w=8, so ".xz" gives 5 and no suffix gives 15. A leading minus
// negates the kind. Only r and c operands carry their number in the index; v, oT and oD registers
// have a kind per register and index 0. A relative constant parses with index 0, its base number
// being resolved later by the appender. Text that names no register, such as "v10" or "0.5f",
// gives the NONE kind.
TEST(CpuRegisterParser, ReadsKindIndexAndMask) {
  struct Case {
    const char* text;
    int kind, index, mask;
  } cases[] = {
      {"r3.xz", FXC_CPU_REG_TEMP, 3, 5},   {"-v2", -FXC_CPU_REG_V2, 0, 15},
      {"oT2", FXC_CPU_REG_OT2, 0, 15},     {"c4", FXC_CPU_REG_CONST, 4, 15},
      {"c12.w", FXC_CPU_REG_CONST, 12, 8}, {"c[8+a0.x].y", FXC_CPU_REG_CONST, 0, 2},
      {"a0.x", FXC_CPU_REG_A0, 0, 1},      {"v0", FXC_CPU_REG_V0, 0, 15},
      {"v4.XYZ", FXC_CPU_REG_V4, 0, 7},    {"v9", FXC_CPU_REG_V9, 0, 15},
      {"oPos", FXC_CPU_REG_OPOS, 0, 15},   {"oD1.w", FXC_CPU_REG_OD1, 0, 8},
      {"v10", FXC_CPU_REG_NONE, 0, 15},    {"0.5f", FXC_CPU_REG_NONE, 0, 15},
  };
  for (const Case& c : cases) {
    CpuOperand operand = fxc_parse_register(c.text);
    EXPECT_EQ(operand.kind, c.kind) << c.text;
    EXPECT_EQ(operand.index, c.index) << c.text;
    EXPECT_EQ(operand.mask, c.mask) << c.text;
  }
}

// An index past the end of its bank, a negated operand or an out-of-range constant must give null
// rather than a pointer beyond the arrays. The mask plays no part: "oT1.xy" still yields the whole
// register.
TEST(CpuRegisterParser, StorageStaysInsideTheProgram) {
  auto program = new_program();
  CpuVertexProgram* p = program.get();
  EXPECT_EQ(fxc_register_storage(p, fxc_parse_register("r11")), &p->temporaries[11]);
  EXPECT_EQ(fxc_register_storage(p, fxc_parse_register("r12")), nullptr);
  EXPECT_EQ(fxc_register_storage(p, fxc_parse_register("r99999999")), nullptr);
  EXPECT_EQ(fxc_register_storage(p, fxc_parse_register("v1")), &p->inputs[1]);
  EXPECT_EQ(fxc_register_storage(p, fxc_parse_register("oT1.xy")), &p->outputs[FXC_CPU_OT0 + 1]);
  EXPECT_EQ(fxc_register_storage(p, fxc_parse_register("a0.x")), &p->address);
  EXPECT_EQ(fxc_register_storage(p, fxc_parse_register("-r1")), nullptr);
  EXPECT_EQ(fxc_register_storage(p, fxc_parse_register("c300")), nullptr);
}

TEST(CpuInstructionAppender, ConstantOrMatrixBySetFlag) {
  auto program = new_program();
  CpuVertexProgram* p = program.get();
  // No constant has been set yet, so c4 resolves to matrix 4 and source2 stays null.
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_M4X4, "r0", "v0", "c4"));
  EXPECT_EQ(p->instructions[0].source2, nullptr);
  EXPECT_EQ(p->instructions[0].matrix, &p->matrices[4]);
  // The flag is read while appending, so it has to be set before the next call for c4 to resolve
  // to the constant instead.
  p->constant_set[4] = 1;
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_ADD, "r0", "v0", "c4"));
  EXPECT_EQ(p->instructions[1].source2, &p->constants[4]);
  EXPECT_EQ(p->instructions[1].matrix, nullptr);
  // Relative operands name the register their base number gives.
  p->constant_set[8] = 1;
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_MOV, "r1", "c[8+a0.x]", nullptr));
  EXPECT_EQ(p->instructions[2].source1, &p->constants[8]);
  EXPECT_EQ(p->instructions[2].relative_mode, 1);
  // constant_set[12] is still 0, so this relative operand lands on a matrix and gets mode 2, where
  // the relative constant above got mode 1.
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_M4X4, "r1", "v0", "c[12+a0.x]"));
  EXPECT_EQ(p->instructions[3].matrix, &p->matrices[12]);
  EXPECT_EQ(p->instructions[3].relative_mode, 2);
  EXPECT_EQ(p->instruction_count, 4);
}

// Handlers sit in pairs: entry 2 * op writes all four components and entry 2 * op + 1 honours the
// write mask. "r0.x" has mask 1, so it takes the odd entry.
TEST(CpuInstructionAppender, FullMaskTakesTheFullHandler) {
  auto program = new_program();
  CpuVertexProgram* p = program.get();
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_ADD, "r0", "r1", "r2"));
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_ADD, "r0.x", "r1", "r2"));
  EXPECT_EQ(p->instructions[0].handler, fxc_cpu_handlers[2 * FXC_CPU_ADD]);
  EXPECT_EQ(p->instructions[1].handler, fxc_cpu_handlers[2 * FXC_CPU_ADD + 1]);
  EXPECT_EQ(p->instructions[1].write_mask, 1);
  EXPECT_EQ(p->instructions[0].source1_select, 15);
}

TEST(CpuInstructionAppender, RefusesThe129thRecord) {
  auto program = new_program();
  CpuVertexProgram* p = program.get();
  for (int i = 0; i < FXC_CPU_MAX_INSTRUCTIONS; i++) {
    ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_MOV, "r0", "r1", nullptr));
  }
  EXPECT_FALSE(fxc_append_cpu_instruction(p, FXC_CPU_MOV, "r0", "r1", nullptr));
  EXPECT_EQ(p->instruction_count, FXC_CPU_MAX_INSTRUCTIONS);
  // An operation number equal to the count is refused too; a new program is used so that a full
  // record list cannot be the cause.
  EXPECT_FALSE(fxc_append_cpu_instruction(new_program().get(), FXC_CPU_OP_COUNT, "r0", "r1", "r2"));
}

// Appending succeeds even when an operand resolves to null; it is the handler that must then leave
// the destination alone. The cases cover a null first source, a null second source, c3 resolving
// to a matrix because its flag is unset, and a negated destination. The 7s in r0 would change if a
// handler wrote.
TEST(CpuInstructionAppender, NullOperandsWriteNothing) {
  auto program = new_program();
  CpuVertexProgram* p = program.get();
  p->temporaries[0] = {{7, 7, 7, 7}};
  p->temporaries[1] = {{1, 2, 3, 4}};
  const char* sources[][2] = {{"-r1", nullptr}, {"r1", "-r1"}, {"0.5f", "r1"}, {"r1", "c3"}};
  const int ops[] = {FXC_CPU_MOV, FXC_CPU_ADD, FXC_CPU_MUL, FXC_CPU_DP3};
  for (int i = 0; i < 4; i++) {
    ASSERT_TRUE(fxc_append_cpu_instruction(p, ops[i], "r0", sources[i][0], sources[i][1]));
  }
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_M4X4, "-r0", "r1", "c3"));
  for (int i = 0; i < p->instruction_count; i++) p->instructions[i].handler(&p->instructions[i]);
  for (float value : p->temporaries[0].v) EXPECT_EQ(value, 7.0f);
}

// One letter spreads that component over the result: r1.y fills r0 with 2, and the reciprocal of
// r1.z fills r2 with 1/3.
TEST(CpuInstructionAppender, SelectsReplicateOneComponent) {
  auto program = new_program();
  CpuVertexProgram* p = program.get();
  p->temporaries[1] = {{1, 2, 3, 4}};
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_MOV, "r0", "r1.y", nullptr));
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_RCP, "r2", "r1.z", nullptr));
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_MOV, "r3", "r1.xy", nullptr));
  for (int i = 0; i < p->instruction_count; i++) p->instructions[i].handler(&p->instructions[i]);
  for (float value : p->temporaries[0].v) EXPECT_EQ(value, 2.0f);
  for (float value : p->temporaries[2].v) EXPECT_FLOAT_EQ(value, 1.0f / 3.0f);
  EXPECT_EQ(p->temporaries[3].v[3], 4.0f);  // two letters take the whole vector
}

TEST(CpuInitialisation, MatricesAreIdentityAndM4x4ReturnsItsSource) {
  auto program = new_program();
  CpuVertexProgram* p = program.get();
  EXPECT_EQ(p->matrices[255].m[3][3], 1.0f);
  EXPECT_EQ(p->matrices[17].m[0][1], 0.0f);
  EXPECT_EQ(p->instruction_count, 0);
  // c9 has no constant set, so it names matrix 9, still the identity, and the output must equal
  // the input exactly.
  p->inputs[0] = {{3, -1, 2, 1}};
  ASSERT_TRUE(fxc_append_cpu_instruction(p, FXC_CPU_M4X4, "oPos", "v0", "c9"));
  p->instructions[0].handler(&p->instructions[0]);
  for (int k = 0; k < 4; k++) EXPECT_EQ(p->outputs[FXC_CPU_OPOS].v[k], p->inputs[0].v[k]);
}

// One row of the table: operations that take a single source are still handed a second one, which
// must not affect the result.
struct OperationCase {
  int op;
  CpuFloat4 source1, source2, expected;
};

constexpr float kPi = 3.14159265f;
const CpuFloat4 kA = {{1, -2, 3, 4}};
const CpuFloat4 kB = {{0.5f, 4, -1, 2}};

// With all components selected, RCP, RSQ, EXP and LOG read w, while the trigonometric rows read x.
// RSQ and LOG use the magnitude: -16 gives 1/4 and -8 gives 3. LOG of zero gives -1e9 instead of
// infinity. LIT limits its power, so 500 acts as 127.99609375 and the result stays a finite float.
const OperationCase operation_cases[] = {
    {FXC_CPU_MOV, kA, kB, {{1, -2, 3, 4}}},
    {FXC_CPU_ADD, kA, kB, {{1.5f, 2, 2, 6}}},
    {FXC_CPU_SUB, kA, kB, {{0.5f, -6, 4, 2}}},
    {FXC_CPU_MUL, kA, kB, {{0.5f, -8, -3, 8}}},
    {FXC_CPU_RCP, kA, kB, {{0.25f, 0.25f, 0.25f, 0.25f}}},
    {FXC_CPU_RSQ, {{0, 0, 0, -16}}, kB, {{0.25f, 0.25f, 0.25f, 0.25f}}},
    {FXC_CPU_SGE, kA, {{1, 4, -1, 5}}, {{1, 0, 1, 0}}},
    {FXC_CPU_SLT, kA, {{1, 4, -1, 5}}, {{0, 1, 0, 1}}},
    {FXC_CPU_M4X4, kA, kB, {{5, 4, 21, 4}}},
    {FXC_CPU_M3X3, kA, kB, {{1, -4, 9, 0}}},
    {FXC_CPU_CROSS, kA, kB, {{-10, 2.5f, 5, 0}}},
    {FXC_CPU_MAX, kA, kB, {{1, 4, 3, 4}}},
    {FXC_CPU_MIN, kA, kB, {{0.5f, -2, -1, 2}}},
    {FXC_CPU_DP3, kA, kB, {{-10.5f, -10.5f, -10.5f, -10.5f}}},
    {FXC_CPU_SIN, {{kPi / 2, 0, 0, 0}}, kB, {{1, 1, 1, 1}}},
    {FXC_CPU_COS, {{0, 1, 1, 1}}, kB, {{1, 1, 1, 1}}},
    {FXC_CPU_TAN, {{kPi / 4, 0, 0, 0}}, kB, {{1, 1, 1, 1}}},
    {FXC_CPU_ASIN, {{1, 0, 0, 0}}, kB, {{kPi / 2, kPi / 2, kPi / 2, kPi / 2}}},
    {FXC_CPU_ACOS, {{1, 0, 0, 0}}, kB, {{0, 0, 0, 0}}},
    {FXC_CPU_ATAN, {{1, 0, 0, 0}}, kB, {{kPi / 4, kPi / 4, kPi / 4, kPi / 4}}},
    {FXC_CPU_EXP, kA, kB, {{16, 16, 16, 16}}},
    {FXC_CPU_LOG, {{0, 0, 0, -8}}, kB, {{3, 3, 3, 3}}},
    {FXC_CPU_LOG, {{5, 5, 5, 0}}, kB, {{-1e9f, -1e9f, -1e9f, -1e9f}}},
    {FXC_CPU_TGT, {{1, 2, 3, 9}}, {{0, 0, 1, 0}}, {{1, 2, 0, 0}}},
    {FXC_CPU_FLOOR, {{1.5f, -1.5f, 2, -0.25f}}, kB, {{1, -2, 2, -1}}},
    {FXC_CPU_LIT, {{0.5f, 2, 0, 3}}, kB, {{1, 0.5f, 8, 1}}},
    {FXC_CPU_LIT, {{-0.5f, 2, 0, 3}}, kB, {{1, 0, 0, 1}}},
    {FXC_CPU_LIT, {{0.5f, 2, 0, 500}}, kB, {{1, 0.5f, std::pow(2.0f, 127.99609375f), 1}}},
    {FXC_CPU_DPH, kA, kB, {{-8.5f, -8.5f, -8.5f, -8.5f}}},
    {FXC_CPU_PLANE, kA, kB, {{1, -2, 3, 10.5f}}},
    {FXC_CPU_ABS, {{-1, 2, -3, 0}}, kB, {{1, 2, 3, 0}}},
};

TEST(CpuOperations, FullAndMaskedHandlersOnATableOfInputs) {
  // The source is multiplied as a row vector, so the last row is the translation: for kA, x is 1*1
  // + 4*1 = 5 and z is 3*3 + 4*3 = 21. M3X3 ignores that row and gives 9 for z.
  const CpuMatrix matrix = {{{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {1, 2, 3, 1}}};
  for (const OperationCase& c : operation_cases) {
    for (int masked = 0; masked < 2; masked++) {
      // No expected result in the table is 99, so a component that still holds it was not written.
      const float sentinel = 99.0f;
      CpuFloat4 destination = {{sentinel, sentinel, sentinel, sentinel}};
      CpuInstruction in = {};
      in.op = c.op;
      in.destination = &destination;
      in.source1 = &c.source1;
      in.source2 = &c.source2;
      in.matrix = &matrix;
      // Mask 5 names x and z, leaving y and w to show whether the masked handler respects it.
      in.write_mask = masked ? 5 : 15;
      in.source1_select = in.source2_select = 15;
      fxc_cpu_handlers[2 * c.op + masked](&in);
      // Operations numbered from FXC_CPU_LIT upwards write all four components even through their
      // masked entry, so this comparison depends on the order of the operation numbers.
      bool writes_all = !masked || c.op >= FXC_CPU_LIT;
      for (int k = 0; k < 4; k++) {
        float expected = writes_all || k == 0 || k == 2 ? c.expected.v[k] : sentinel;
        // The tolerance has a relative part for large results such as the LIT limit and an
        // absolute part for expected zeros.
        EXPECT_NEAR(destination.v[k], expected, std::fabs(expected) * 1e-5f + 1e-5f)
            << "op " << c.op << (masked ? " masked" : " full") << " component " << k;
      }
    }
  }
}

TEST(CpuOperations, FunctionsReadTheHighestSelectedComponent) {
  // Only y holds a value whose sine is 1; reading any other component would give 0.
  CpuFloat4 source = {{0, kPi / 2, 0, 0}};
  CpuFloat4 destination = {};
  CpuInstruction in = {};
  in.destination = &destination;
  in.source1 = &source;
  in.write_mask = 15;
  in.source1_select = 3;  // x and y named: y is read
  fxc_cpu_handlers[2 * FXC_CPU_SIN](&in);
  EXPECT_NEAR(destination.v[3], 1.0f, 1e-6f);
}

}  // namespace
