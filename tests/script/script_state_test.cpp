// Every test of the rules language ends with scr_reset_state, which must bring the whole state
// section back to its bytes at start-up: the programs unbuilt, their heap blocks, the spare
// function records and the work strings freed.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "script/script.h"
#include "script_fixture.h"
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(scr);

// A program that declares its own type, globals and functions, linked and run, then the reset:
// the next use builds the programs afresh, with only the built-in types.
TEST(ScriptStateTests, ProgramsAreBuiltAgainAfterTheReset) {
  const char* source =
      "PROG\n{\nstruct pair\n{\nfloat a;\n}\nstruct pair p;\nint n;\n"
      "int twice(int k)\n{\nreturn k*2;\n}\nvoid LOOP()\n{\nn=twice(n+1);\n}\n}\n";
  for (int round = 0; round < 2; ++round) {
    use_test_host();
    ScriptProgram* program = load_rules(source);
    ASSERT_TRUE(scr_link_program(program)) << parse_log();
    EXPECT_EQ(program->struct_type_count, 3);
    for (int tick = 0; tick < 3; ++tick) scr_run_function(program->loop_function, nullptr);
    EXPECT_EQ(program->globals[1].int_value, 14);
    scr_reset_state();
    EXPECT_EQ(scr_programs[5].globals, nullptr);
    EXPECT_EQ(scr_programs[5].struct_type_count, 0);
    EXPECT_EQ(scr_current_program, nullptr);
  }
  ScriptProgram* program = fresh_program();
  EXPECT_EQ(program->struct_type_count, 2);
  EXPECT_STREQ(program->struct_types[1].name, "matrix");
  EXPECT_EQ(program->function_list, nullptr);
}
