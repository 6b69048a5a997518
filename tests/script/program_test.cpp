// Program objects: a fresh program's built-in vector and matrix types, freeing and loading again,
// freed records that start as empty as new ones when reused, and the function constructor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script_fixture.h"

TEST(ProgramTests, FreshProgramHoldsTheVectorAndMatrixTypes) {
  ScriptProgram* program = fresh_program();
  ASSERT_EQ(program->struct_type_count, 2);
  const ScriptStructType& vector = program->struct_types[0];
  EXPECT_STREQ(vector.name, "vector");
  ASSERT_EQ(vector.member_count, 3);
  EXPECT_EQ(vector.byte_size, 12);
  const char* names[] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(vector.member_names[i], names[i]);
    EXPECT_EQ(vector.member_offsets[i], i);
    EXPECT_EQ(vector.member_kinds[i], SCR_KIND_FLOAT);
  }
  const ScriptStructType& matrix = program->struct_types[1];
  EXPECT_STREQ(matrix.name, "matrix");
  ASSERT_EQ(matrix.member_count, 16);
  EXPECT_EQ(matrix.byte_size, 64);
  EXPECT_STREQ(matrix.member_names[4], "a21");
  EXPECT_EQ(matrix.member_offsets[15], 15);
  EXPECT_EQ(program->function_list, nullptr);
  EXPECT_EQ(program->global_count, 0);
}

TEST(ProgramTests, FreedProgramLoadsAgainWithDeclaredTypesFromSlotTwo) {
  const char* source =
      "PROG\n{\nstruct pair\n{\nfloat a;\n}\nstruct pair p;\nvector v;\n"
      "int f(int n)\n{\nreturn n;\n}\nvoid LOOP()\n{\nstruct pair q;\n}\n}\n";
  for (int round = 0; round < 2; ++round) {
    ScriptProgram* program = load_rules(source);
    ASSERT_EQ(program->struct_type_count, 3);
    EXPECT_STREQ(program->struct_types[2].name, "pair");
    ASSERT_EQ(program->global_count, 2);
    EXPECT_EQ(program->globals[0].struct_type, 2);
    // One block serves both views of a struct variable.
    EXPECT_EQ(static_cast<void*>(program->globals[1].int_array),
              static_cast<void*>(program->globals[1].float_array));
    ASSERT_NE(program->loop_function, nullptr);
    EXPECT_EQ(program->loop_function->local_count, 1);
    ASSERT_NE(find_function(program, "f"), nullptr);
  }
  scr_free_program(&scr_programs[5]);
  EXPECT_EQ(scr_programs[5].struct_type_count, 2);
  EXPECT_STREQ(scr_programs[5].struct_types[1].name, "matrix");
}

TEST(ProgramTests, FreeingABuiltInTouchesOnlyItsParameters) {
  ScriptFunction* function = scr_new_function("RAND", 1);
  function->native_kind = 1;
  ASSERT_TRUE(scr_parse_parameters(function, "int rnd"));
  function->statement_count = 3;  // never filled: a built-in has no statements to free
  scr_free_function(function);
  free(function);
}

// Freed records are reused: a record taken after a large function's must start as empty as a
// new one.
TEST(ProgramTests, ARecordTakenAfterAFreedOneStartsEmpty) {
  ScriptProgram* program = load_rules(
      "PROG\n{\nint f(int a, float b, int c)\n{\nint x;\nfloat y;\nx=a+c;\nreturn x;\n}\n"
      "void LOOP()\n{\nint z;\nz=f(1,2.0,3);\n}\n}\n");
  ASSERT_NE(find_function(program, "f"), nullptr);
  ASSERT_EQ(find_function(program, "f")->param_count, 3);
  scr_free_program(program);
  for (int n = 0; n < 4; ++n) {
    ScriptFunction* function = scr_new_function("g", 2);
    EXPECT_STREQ(function->name, "g");
    EXPECT_EQ(function->return_type, 2);
    EXPECT_EQ(function->param_count, 0);
    EXPECT_EQ(function->local_count, 0);
    EXPECT_EQ(function->statement_count, 0);
    EXPECT_EQ(function->statements, nullptr);
    EXPECT_EQ(function->next, nullptr);
    for (const ScriptVariable& v : function->params) EXPECT_EQ(v.name, nullptr);
    for (const ScriptVariable& v : function->locals) EXPECT_EQ(v.struct_type, -1);
    EXPECT_EQ(function->function_table[0], nullptr);
    scr_delete_function(function);
  }
}

// A record written full of stale bytes comes out of its constructor with every slot empty, and
// can then take statements and be freed without touching a stale pointer.
TEST(ProgramTests, InitialisedFunctionRecordHoldsNothing) {
  auto* function = static_cast<ScriptFunction*>(malloc(sizeof(ScriptFunction)));
  memset(function, 0xA5, sizeof *function);
  scr_init_function(function);
  EXPECT_EQ(function->name, nullptr);
  EXPECT_EQ(function->native_kind, 0);
  EXPECT_EQ(function->statement_count, 0);
  EXPECT_EQ(function->statement_capacity, 0);
  EXPECT_EQ(function->statements, nullptr);
  EXPECT_EQ(function->source_lines, nullptr);
  EXPECT_EQ(function->local_count, 0);
  EXPECT_EQ(function->param_count, 0);
  EXPECT_EQ(function->global_count, 0);
  EXPECT_EQ(function->next, nullptr);
  EXPECT_EQ(function->function_list, nullptr);
  for (const ScriptFunction* entry : function->function_table) EXPECT_EQ(entry, nullptr);
  auto expect_empty = [](const ScriptVariable& v) {
    EXPECT_EQ(v.kind, 0);
    EXPECT_EQ(v.struct_type, -1);
    EXPECT_EQ(v.name, nullptr);
    EXPECT_EQ(v.string_value, nullptr);
    EXPECT_EQ(v.int_array, nullptr);
    EXPECT_EQ(v.float_array, nullptr);
    EXPECT_EQ(v.initial_data, nullptr);
  };
  for (const ScriptVariable& v : function->locals) expect_empty(v);
  for (const ScriptVariable& v : function->params) expect_empty(v);

  ASSERT_TRUE(scr_reserve_statements(function, 1));
  EXPECT_EQ(function->statements[0].kind, 0);
  EXPECT_EQ(function->statements[0].text1, nullptr);
  scr_delete_function(function);
}
