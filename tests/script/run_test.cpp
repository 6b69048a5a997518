// Running compiled functions: return values, statement jumps, locals reset each run, structs by
// reference, vector and matrix methods, built-in arguments, host fields and runaway scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "script/internal/run.h"
#include "script/script.h"
#include "script_fixture.h"

// Loads a rules text against the test host and links it.
static ScriptProgram* linked(const std::string& source) {
  // Comes before loading and linking, so that names such as VAR1, LIGHTS and BALLE.x are looked up
  // in the test tables and every test starts with zeroed host values and call counters.
  use_test_host();
  ScriptProgram* program = load_rules(source);
  // The result is dropped on purpose. Some tests need a program that fails to link, so callers
  // look at program->linked themselves.
  scr_link_program(program);
  return program;
}

// Returns a pointer into the program's own globals array, so tests can write through it as well as
// read. The first match wins, and a name that is not there gives null.
static ScriptVariable* global(ScriptProgram* program, const char* name) {
  for (int i = 0; i < program->global_count; ++i)
    if (std::string(program->globals[i].name) == name) return &program->globals[i];
  return nullptr;
}

static ScriptProgram* run_loop(const std::string& globals, const std::string& body,
                               const std::string& functions = "") {
  ScriptProgram* program =
      linked("PROG\n{\n" + globals + "\n" + functions + "\nvoid LOOP()\n{\n" + body + "\n}\n}\n");
  // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and
  // cannot stand in a helper that returns the program.
  EXPECT_TRUE(program->linked);
  scr_run_function(program->loop_function, nullptr);
  return program;
}

static int32_t int_global(ScriptProgram* program, const char* name) {
  ScriptVariable* v = global(program, name);
  // A missing global gives -12345, a value that no test expects, so a misspelt name fails instead
  // of passing as 0.
  return v ? v->int_value : -12345;
}

TEST(RunTests, ReturnValuesAreWholeNumbersFromBothEntryPoints) {
  ScriptProgram* p = linked(
      "PROG\n{\nint f()\n{\nreturn 2.7;\n}\nint g()\n{\nint a=1;\n}\n"
      "int fact(int n)\n{\nif (n<=1)\n{\nreturn 1;\n}\nreturn n*fact(n-1);\n}\n"
      "void LOOP()\n{\n}\n}\n");
  ScriptFunction* f = find_function(p, "f");
  // The return value 2.7 is cut to 2 before it leaves the function, so the float entry point gives
  // 2.0 as well. A function that ends without a return, like g, answers 0.
  EXPECT_EQ(scr_run_function(f, nullptr), 2);
  EXPECT_FLOAT_EQ(scr_run_function_float(f, nullptr), 2.0f);
  EXPECT_EQ(scr_run_function(find_function(p, "g"), nullptr), 0);
  ScriptFunction* fact = find_function(p, "fact");
  // scr_run_function takes no argument list, so the argument is written straight into the
  // parameter record. The run then multiplies 5 * 4 * 3 * 2 * 1 = 120, which needs each level to
  // get its own n back after the inner call.
  fact->params[0].int_value = 5;
  EXPECT_EQ(scr_run_function(fact, nullptr), 120) << "a call passes its own parameter on";
}

TEST(RunTests, StatementKindsRunAsTheirJumpsSay) {
  struct Case {
    const char* body;
    int32_t r;
  } cases[] = {
      {"if (a==1) r=1; else r=2;", 1},
      {"if (a==2) r=1; else r=2;", 2},
      {"if (a==1) { if (a==2) { r=5; } } else { r=3; }\nr=r+10;", 10},
      {"for(i=0;i<5;i++) r=r+i;", 10},
      {"for(i=5;i>0;i--) r=r+1;", 5},
      {"for(i=5;i<3;i++) r=1;\nr=r+i;", 5},
      {"for(i=0;i<3;i++) { for(j=0;j<4;j++) { r=r+1; } }", 12},
      {"for(i=0;i<3;i++) { for(j=5;j<4;j++) { r=99; } r=r+1; }", 3},
      {"while (r<7) { r++; }", 7},
      {"switch (a) {\ncase 1: \nr=1;\ncase 2:\nr=r+2;\nbreak;\ncase 3:\nr=30;\n}", 3},
      {"switch (a+5) {\ncase 1:\nr=1;\nbreak;\n}\nr=r+4;", 4},
      {"switch (a) {\ncase 1:\nfor(i=0;i<9;i++) { r=r+1; if (i==2) { break; } "
       "}\nr=r+10;\nbreak;\n}",
       13},
      {"r=7; r+=2; r-=1; r--; r++; r++;", 9},
      {"r=3;\nreturn 0;\nr=4;", 3},
      // A keyword right behind a braceless head is that head's body.
      {"if (a==2) return 0;\nr=4;", 4},
      {"if (a==1) for(i=0;i<3;i++) r=r+2;\nr=r+1;", 7},
      {"if (a==2) r=1;\nelse while (r<5) r++;", 5},
  };
  for (const Case& c : cases) {
    // Every case starts with a = 1 and r = 0. In the first switch, case 1 sets r to 1 and falls
    // through to case 2, which makes it 3 before the break. In the switch holding a for, the break
    // at i = 2 leaves only the for: r is 3 by then, and the statement behind the loop still adds
    // 10.
    ScriptProgram* p = run_loop("int r;\nint a=1;\nint i;\nint j;", c.body);
    EXPECT_EQ(int_global(p, "r"), c.r) << c.body;
  }
}

TEST(RunTests, LocalsResetEachRunWhileTextsAndStructsKeepTheirs) {
  ScriptProgram* p = linked(
      "PROG\n{\nint seen;\nint seen_text;\nvoid LOOP()\n{\nint n=4;\nchar* s=\"ab\";\nvector v;\n"
      "seen = n;\nn = 9;\nseen_text = s[0];\ns[0] = s[0]+1;\nv.x = v.x+1;\n}\n}\n");
  // Each run sets n back to 4, so the 9 written last time is never seen. The text is not set back:
  // s[0] grows by one a run and is read before it grows, so the third run sees 'a' + 2. The vector
  // gathers 1 a run and ends at 3.
  for (int run = 0; run < 3; ++run) scr_run_function(p->loop_function, nullptr);
  EXPECT_EQ(int_global(p, "seen"), 4);
  EXPECT_EQ(int_global(p, "seen_text"), 'a' + 2);
  // Locals keep their order of declaration, n, s, v, so v is number 2.
  EXPECT_FLOAT_EQ(p->loop_function->locals[2].float_array[0], 3.0f);
}

TEST(RunTests, StructArgumentsAreChangedByReference) {
  ScriptProgram* p =
      run_loop("vector w;\nint n;\nint m;", "w.Init(1,2,3);\nscale(w, 2);\nn = w.y;\nnone();\n",
               "void scale(vector v, float k)\n{\nv.x = v.x*k;\nv.y = v.y*k;\nv.z = v.z*k;\n}\n"
               "void none(int a, float b)\n{\nm = a+b+7;\n}\n");
  // w starts as (1,2,3), and scale doubles it through its parameter v to (2,4,6). The caller sees
  // 4 in w.y and 6 in w.z only because v shares w's storage and is no copy.
  EXPECT_EQ(int_global(p, "n"), 4);
  EXPECT_FLOAT_EQ(global(p, "w")->float_array[2], 6.0f);
  EXPECT_EQ(int_global(p, "m"), 7) << "a call without arguments clears the parameters";
  ScriptFunction* scale = find_function(p, "scale");
  // Without the clearing, the parameter record would still point at w's block after the call that
  // lent it has ended.
  EXPECT_EQ(scale->params[0].float_array, nullptr) << "references are cleared after the run";
}

TEST(RunTests, VectorAndMatrixMethodsFillWholeValues) {
  ScriptProgram* p = run_loop(
      "matrix m;\nmatrix r;\nmatrix s;\nvector v;\nvector w;\nfloat len;",
      "m.Translation(1,2,3);\nr.Rotation(0.3,0.5,0.7);\ns.Scaling(2,3,4);\n"
      "v.Init(1,1,1);\nw = v*m;\nv.Zero();\nlen = r.a11*r.a11+r.a12*r.a12+r.a13*r.a13;\nv.Id();\n");
  // The sixteen floats lie row by row, so indices 12 to 14 are the start of the fourth row, where
  // a translation keeps its offsets, and 0, 5, 10 and 15 are the diagonal.
  const float* m = global(p, "m")->float_array;
  EXPECT_FLOAT_EQ(m[12], 1);
  EXPECT_FLOAT_EQ(m[14], 3);
  EXPECT_FLOAT_EQ(m[0], 1);
  EXPECT_FLOAT_EQ(m[3], 0);
  const float* s = global(p, "s")->float_array;
  EXPECT_FLOAT_EQ(s[5], 3);
  EXPECT_FLOAT_EQ(s[15], 1);
  EXPECT_FLOAT_EQ(s[1], 0);
  const float* w = global(p, "w")->float_array;
  // The vector is multiplied as a row: (1,1,1) * m gives (1+1, 1+2, 1+3) = (2,3,4). The product is
  // taken before v.Zero(), so w does not change with v.
  EXPECT_FLOAT_EQ(w[0], 2);
  EXPECT_FLOAT_EQ(w[2], 4);
  EXPECT_FLOAT_EQ(global(p, "v")->float_array[1], 0) << "Id on a vector writes only its members";
  // The script itself sums the squares of the first row. Sines and cosines round, hence a
  // tolerance instead of an exact comparison.
  EXPECT_NEAR(global(p, "len")->float_value, 1.0f, 1e-5f) << "rotation rows are unit length";
}

TEST(RunTests, MemoryBuiltInsStayInsideTheirBlocks) {
  ScriptProgram* p = run_loop(
      "char* a=\"hello\";\nchar* b=\"xy\";\nchar* c=\"gone\";\nchar* d;\nint n;",
      "memset(a, 'z', 3);\nmemcpy(b, a, 9999);\nfree(c);\nmemset(a, 0, 0-5);\nd = malloc(8*4);\n"
      "memset(d, 'q', 100);\nn = d[31];\nd[40] = 1;\nmemset(c, 'a', 4);\n");
  // The memset of three bytes turns "hello" into "zzzlo". The later one, with a count of 0-5, must
  // write nothing, or this text would be shorter.
  EXPECT_STREQ(global(p, "a")->string_value, "zzzlo");
  // The block of b is three bytes, "xy" and its terminator, so the copy of 9999 bytes is cut to
  // three. They are all 'z' and leave no terminator, which is why the length is given here instead
  // of comparing a C string.
  EXPECT_EQ(std::string(global(p, "b")->string_value, 3), std::string("zzz", 3));
  EXPECT_EQ(global(p, "c")->string_value, nullptr);
  // malloc(8*4) gives 32 bytes. The memset of 100 stops there, so d[31] is the last byte filled,
  // and the write to d[40] lands nowhere.
  EXPECT_EQ(global(p, "d")->string_size, 32);
  EXPECT_EQ(int_global(p, "n"), 'q');
  scr_run_function(p->loop_function, nullptr);  // a second malloc replaces the first block
}

TEST(RunTests, BuiltInsGetTheirArgumentsByPrototype) {
  ScriptProgram* p = run_loop("int r;\nchar* label=\"L'EXTRA\";",
                              "r = COUNT(7, 1.5, \"L'EXTRA D'OR\");\nCOUNT(r, HALF(3), label);\n");
  // COUNT returns its first argument plus one, so the first call gives r = 8 and the second call
  // passes that 8 on as n.
  EXPECT_EQ(int_global(p, "r"), 8);
  EXPECT_EQ(test_host.count_calls, 2);
  EXPECT_EQ(test_host.last_n, 8);
  EXPECT_FLOAT_EQ(test_host.last_x, 1.5f)
      << "a float built-in keeps its fraction for a float parameter";
  EXPECT_EQ(test_host.last_name, "L'EXTRA");
  ScriptFunction* count = find_function(p, "COUNT");
  ASSERT_NE(count, nullptr);
  // The kind follows the return type in the prototype: 1 for a built-in that returns an int, 2 for
  // one that returns a float, such as HALF.
  EXPECT_EQ(count->native_kind, 1);
  EXPECT_EQ(count->param_count, 3);
  EXPECT_EQ(find_function(p, "HALF")->native_kind, 2);
  // Each function record carries a function table of its own. It must match the program's slot for
  // slot, so that an index means the same function through either one.
  for (int k = 0; k < SCR_FUNCTION_TABLE_SIZE; ++k)
    ASSERT_EQ(count->function_table[k], p->function_table[k]);
}

// An array member of a struct that is no array once translated to nothing (reads 0, writes
// lost), and an operand in two pairs of parentheses read 0.
TEST(RunTests, ArrayMembersAndParenthesisedOperandsAreReached) {
  // The steps feed each other: gp.b[1] = 7, gp.b[0] = 7+1 = 8, q.b[1] = 8*2 = 16 and r = 7. Then s
  // = (7+1)*2 = 16, t reads q.b[7-6] = 16, and u = 4+3 = 7. An access that reads 0 on the way
  // shows up in a later value.
  ScriptProgram* p = run_loop(
      "struct pair\n{\nfloat a;\nint b[2];\n}\nstruct pair gp;\nint r;\nint s;\nint t;\nint u;",
      "struct pair q;\ngp.b[1] = 7;\ngp.b[0] = gp.b[1]+1;\nq.b[1] = ((gp.b[0]))*2;\n"
      "r = ((gp.b[1]));\ns = ((r+1))*2;\nt = q.b[r-6];\nLIGHTS[1] = 4;\n"
      "u = (((LIGHTS[1])))+((3));");
  const int32_t* b = global(p, "gp")->int_array;
  EXPECT_EQ(b[1], 8);  // word 0 is the float member a
  EXPECT_EQ(b[2], 7);
  EXPECT_EQ(int_global(p, "r"), 7);
  EXPECT_EQ(int_global(p, "s"), 16);
  EXPECT_EQ(int_global(p, "t"), 16);
  EXPECT_EQ(int_global(p, "u"), 7);
}

// A '#' in a quoted text once cut the statement as a comment.
TEST(RunTests, HashInQuotedTextIsNoComment) {
  // The last '#' on each line is a real comment, so cutting there must still work, and the quotes
  // inside the second comment must not open a text.
  ScriptProgram* p = run_loop("int r;\nchar* title=\"#2 BALL\"; # the second",
                              "COUNT(1, 2, \"#1 PLAYER\");\nr = '#'; # a comment \"with quotes\"");
  EXPECT_EQ(test_host.last_name, "#1 PLAYER");
  EXPECT_EQ(int_global(p, "r"), '#');
  EXPECT_STREQ(global(p, "title")->string_value, "#2 BALL");
  EXPECT_EQ(parse_log(), "");
}

// What the language quietly loses, each named in the log in its own words; what it does stays.
TEST(RunTests, SilentLossesGetALogLine) {
  struct Case {
    const char* globals;
    const char* body;
    const char* functions;
    // The literals break after \xB0 because a hex escape takes in every hex digit behind it and
    // would swallow the line number.
    std::string line;
  } cases[] = {
      {"int a = 5;", "", "",
       "::Warning ligne n\xB0"
       "3 [int a = 5;] declares a variable without a name"},
      {"int r;\nint i;", "if (i==3) break;\nr = 1;", "",
       "LOOP::Warning ligne n\xB0"
       "8 [break;] does not end the braceless body it stands in"},
      {"", "", "void f(char *p)\n{\n}",
       "f::Warning ligne n\xB0"
       "4 [f] names its parameter \"*p\""},
      {"", "", "void show(char* t)\n{\nCOUNT(1, 2, t);\n}",
       "show::Warning ligne n\xB0"
       "6 [COUNT] passes a char * parameter on as argument 3: it "
       "arrives as \"\""},
      {"char* u;", "u = \"CD\";", "",
       "LOOP::Warning ligne n\xB0"
       "7 [u=\"CD\"] does nothing: a char * takes only malloc(size)"},
  };
  for (const Case& c : cases) {
    run_loop(c.globals, c.body, c.functions);
    // Searches the log instead of comparing all of it, so a case may cause other messages too.
    EXPECT_NE(parse_log().find(c.line), std::string::npos) << c.line << "\n" << parse_log();
  }
  // With i at 3 the condition holds, and the break does not end the body, so r = 1 still belongs
  // to the if and runs. In the next program i is 0, the condition fails and both statements are
  // skipped.
  ScriptProgram* p = run_loop("int r;\nint i=3;", "if (i==3) break;\nr = 1;");
  EXPECT_EQ(int_global(p, "r"), 1) << "the statement behind the break still runs under the if";
  p = run_loop("int r;\nint i;", "if (i==3) break;\nr = 1;");
  EXPECT_EQ(int_global(p, "r"), 0);
}

TEST(RunTests, HostRecordFieldsAreReadAndWritten) {
  ScriptProgram* p = linked(
      "PROG\n{\nvoid OPEN()\n{\nBALLE.x = 5;\nVAR1 = BALLE.Z+1;\n}\n"
      "void LOOP()\n{\nBALLE.x = BALLE.x+1;\nBALLE.Z = 4;\nLIGHTS[BALLE.Z] = 2;\nLIGHTS[99] = "
      "1;\n}\n}\n");
  // OPEN runs with no record: the write to BALLE.x goes nowhere and BALLE.Z reads 0, so VAR1
  // becomes 0+1.
  scr_run_function(p->open_function, nullptr);
  EXPECT_EQ(test_host.var1, 1) << "without a host record BALLE fields read 0";
  TestBall ball = {1.5f, 0, 0, 0, 0};
  scr_run_function(p->loop_function, &ball);
  // The script works on the caller's own record: 1.5 + 1 comes back in ball.x. BALLE.Z is set to 4
  // before it serves as the index, so LIGHTS[4] gets the 2, while index 99 lies past the eight
  // elements and is ignored.
  EXPECT_FLOAT_EQ(ball.x, 2.5f);
  EXPECT_EQ(ball.z, 4);
  EXPECT_EQ(test_host.lights[4], 2);
}

TEST(RunTests, RunawayScriptsEndCleanly) {
  ScriptProgram* p =
      run_loop("int r;", "twice();\nr = 1;", "void twice()\n{\ntwice();\ntwice();\n}\n");
  // twice calls itself with no end condition. Stopping it gives up the whole run and not just the
  // inner call, so r = 1 behind the call is not reached.
  EXPECT_EQ(int_global(p, "r"), 0) << "the tick is abandoned";
  // Runs again to show that an abandoned run leaves the runner usable.
  scr_run_function(p->loop_function, nullptr);

  // Twenty loops inside one another, all on the same i. No value is checked; the program only has
  // to load, run and return.
  std::string nested;
  for (int i = 0; i < 20; ++i) nested += "for(i=0;i<2;i++) {\n";
  nested += "r=r+1;\n";
  for (int i = 0; i < 20; ++i) nested += "}\n";
  run_loop("int r;\nint i;", nested);

  p = run_loop("int r;\nint i;",
               "for(i=0;i<50;i++) { while (1<2) { r=r+1; break; } }\nwhile (r<3) { r++; }");
  EXPECT_EQ(int_global(p, "r"), 3);
}

TEST(RunTests, UnlinkedProgramsDoNotRun) {
  ScriptProgram* p = linked("PROG\n{\nint r;\nvoid OPEN()\n{\nr = 1;\n}\n}\n");
  // A program needs a LOOP to link. OPEN was read and has its record, yet running it does nothing,
  // so r keeps 0. A null function is accepted too and answers 0.
  EXPECT_FALSE(p->linked);
  scr_run_function(p->open_function, nullptr);
  EXPECT_EQ(int_global(p, "r"), 0);
  EXPECT_EQ(scr_run_function(nullptr, nullptr), 0);
}

TEST(RunTests, InertStatementsAreNamedInTheLog) {
  std::string sum = "1";
  // Sixty terms of "+r" make an expression of 121 characters, too long for the statement buffers.
  for (int i = 0; i < 60; ++i) sum += "+r";
  run_loop("int r;", "r = 5;\nr = " + sum + ";\nif (" + sum + " > 0) r = 9;\n");
  const std::string why = "] does nothing: it does not fit its buffers\r\n";
  auto line = [&](const char* number, const std::string& statement) {
    return "LOOP::Warning ligne n\xB0" + std::string(number) + " [" + statement + why;
  };
  EXPECT_EQ(parse_log(), line("8", "r=" + sum) + line("9", "if(" + sum + ">0)"));
}

TEST(RunTests, OverlongStatementsAreInert) {
  std::string sum = "r = 1";
  for (int i = 0; i < 60; ++i) sum += "+r";
  // substr(4) drops "r = " and leaves the bare sum for the condition. With r at 5 that sum is
  // above 0, so the 9 would be stored if the head were evaluated. An overlong condition therefore
  // skips its body instead of counting as true.
  ScriptProgram* p =
      run_loop("int r;", "r = 5;\n" + sum + ";\nif (" + sum.substr(4) + " > 0) r = 9;\n");
  EXPECT_EQ(int_global(p, "r"), 5);
}

// An unknown name that begins with 'F' reaches the runners as its own text, whose letters make a
// negative function index: the statement does nothing and the item reads 0. The letters of "F"
// 0x80 0x7f make index -1, the word in front of the table, which is the first function's address.
TEST(RunTests, UnknownNamesBeginningWithFDoNothing) {
  struct Case {
    const char* body;
    int32_t r;
  } cases[] = {
      {"r = 1;\nF\x80\x7f(3);\nr = r+1;", 2},               // a call statement
      {"r = 7+flagged();", 7},                              // a return value
      {"v.Init(F\x80\x7f, 1, 2);\nr = v.x+v.y*10+1;", 11},  // a method argument
      {"r = 1;\nFLASH(3);\nr = r+1;", 2},
      {"v.Init(Flag, 1, 2);\nr = v.x+v.y*10+1;", 11},
  };
  for (const Case& c : cases) {
    // first() is there to be hit by mistake: it leaves 99 in r, which no case expects. An unknown
    // argument reads 0, so v.Init gives x = 0 and y = 1, and 0 + 1*10 + 1 = 11; flagged() adds two
    // unknown names and returns 0, so 7 stays 7.
    ScriptProgram* p = run_loop("int r;\nvector v;", c.body,
                                "int first()\n{\nr = 99;\nreturn 99;\n}\n"
                                "int flagged()\n{\nreturn F\x80\x7f+Flag;\n}\n");
    EXPECT_EQ(int_global(p, "r"), c.r) << c.body;
  }
}

TEST(RunTests, SubscriptedArgumentsOfCallsInsideExpressionsKeepTheirElements) {
  // PROBE hands its argument back, so the results show which element arrived: t[2] is 7, LIGHTS[3]
  // is 5 and makes the condition true, and t[1]+t[2] is 2+7 = 9.
  ScriptProgram* p = run_loop("int r;\nint s;\nint t[3]={1,2,7};",
                              "r = PROBE(t[2]);\nLIGHTS[3] = 5;\n"
                              "if (PROBE(LIGHTS[3])==5) s = PROBE(t[1]+t[2]);");
  EXPECT_EQ(int_global(p, "r"), 7);
  EXPECT_EQ(int_global(p, "s"), 9);
}

// Elements, built-in calls and methods are bound when the program links; what they read and
// write stays what the resolution at run time gives, out of range and nested calls included.
TEST(RunTests, BoundElementsCallsAndMethodsKeepTheirMeaning) {
  ScriptProgram* p = run_loop(
      "int r;\nint s;\nint n=3;\nint t[3]={1,2,7};\nint i;\nvector v;\nvector vs[2];\nmatrix m;"
      "\nmatrix k;\nmatrix j;\nint a;",
      "i = 0-1;\nt[i] = 9;\nt[5] = 4;\nLIGHTS[i+9] = 6;\nr = t[i]+t[5]+LIGHTS[n+5]+t[n-1];\n"
      "s = PAIR(1, PAIR(2, 3))*100+PAIR(4);\nv.Init(BALLE.x+1, n, 2.5);\n"
      "m.Translation(n, PROBE(4), n+1);\nvs[1].Init(n, 1, 1);\nk.Scaling(n, (n+1), 2);\n"
      "twice();\ntwice();\na = scaled(3);\n",
      "void twice()\n{\nvector lv;\nlv.Init(n, 2, 3);\nn = lv.x+lv.y;\n}\n"
      "float scaled(float q)\n{\nj.Scaling(q, (q+1), 2);\nreturn q;\n}\n");
  // With i = -1 the writes to t[-1], t[5] and LIGHTS[8] are dropped and the same places read 0, so
  // only t[n-1] = t[2] = 7 adds to r.
  EXPECT_EQ(int_global(p, "r"), 7) << "out of range reads 0 and writes nothing";
  const int32_t* t = global(p, "t")->int_array;
  EXPECT_EQ(t[0] * 100 + t[1] * 10 + t[2], 127);
  // PAIR(2,3) is 23, so the outer call gives 1*10+23 = 33, times 100. PAIR(4) leaves its second
  // parameter at 0 and adds 40.
  EXPECT_EQ(int_global(p, "s"), 3340) << "a nested call binds after its caller's arguments";
  const float* v = global(p, "v")->float_array;
  // LOOP runs without a ball here, so BALLE.x reads 0 and the first component is 0+1.
  EXPECT_EQ(std::vector<float>(v, v + 3), std::vector<float>({1, 3, 2.5f}));
  const float* m = global(p, "m")->float_array;
  EXPECT_EQ(std::vector<float>(m + 12, m + 16), std::vector<float>({3, 4, 4, 1}));
  // A vector is three words, so the second element of vs starts at word 3.
  EXPECT_FLOAT_EQ(global(p, "vs")->float_array[3], 3);
  const float* k = global(p, "k")->float_array;
  EXPECT_EQ(std::vector<float>({k[0], k[5], k[10]}), std::vector<float>({3, 4, 2}));
  // Each call of twice sets lv.x to n and lv.y to 2 and stores the sum: 3 becomes 5, then 7. The
  // matrices and vectors above were filled earlier in the body, while n was still 3.
  EXPECT_EQ(int_global(p, "n"), 7) << "a local vector's method, run twice";
  // Run from a float expression, a matrix method's list ends at its first ')'.
  const float* j = global(p, "j")->float_array;
  EXPECT_EQ(std::vector<float>({j[0], j[5], j[10], j[15]}), std::vector<float>({3, 0, 0, 1}));
}

// Has static storage so that the print hooks below, lambdas without captures, can reach it. Two
// tests share it, and each clears it before the run or link it watches.
static std::vector<std::string> diagnostics;

// A loop that never ends stops at the loop limit, counted over the run and the calls it makes,
// and the next run starts afresh. The diagnostic names the table and the function, once until a
// run ends clean: a runaway LOOP meets it every tick.
TEST(RunTests, EndlessLoopsEndAtTheLoopLimit) {
  struct Case {
    const char* body;
    int32_t r;  // after each runaway run
    const char* where;
  } cases[] = {
      {"while (1<2) { r++; }", 1001, "LOOP"},
      {"for(i=0;i>=0;i++) r++;", 1001, "LOOP"},
      // Nine turns an iteration, eight of them in spin: its second turn of the 112th is too many.
      {"for(i=0;i<1000;i++) { spin(); r++; }", 111, "spin"},
  };
  // The diagnostic takes the table's name from the folder above "script", so the file has to lie
  // in a real Clockwork/script folder.
  std::filesystem::create_directories(fixture_folder() + "/Clockwork/script");
  const std::string path = fixture_folder() + "/Clockwork/script/code.txt";
  for (const Case& c : cases) {
    use_test_host();
    ScriptProgram* p = fresh_program();
    // The variable go switches the runaway body on and off from outside, and r is set to 0 at the
    // start of LOOP, so each run's count stands by itself.
    write_fixture("Clockwork/script/code.txt",
                  crlf(std::string("PROG\n{\nint r;\nint i;\nint s;\nint go=1;\n") +
                       "void spin()\n{\ns = 0;\nwhile (s<9) s++;\n}\n" +
                       "void LOOP()\n{\nr = 0;\nif (go==1)\n{\n" + c.body + "\n}\n}\n}\n"));
    scr_load_source(path.c_str());
    ASSERT_TRUE(scr_link_program(p));
    // Lowered so that the endless loops end quickly. The first pass through a body is no turn,
    // only each repeat is: that is why a limit of 1000 lets r reach 1001, and why the nine passes
    // in spin count as eight turns.
    scr_loop_limit = 1000;
    scr_imports.print = [](const char* line) { diagnostics.push_back(line); };
    diagnostics.clear();
    for (int run = 0; run < 3; ++run) {
      scr_run_function(p->loop_function, nullptr);
      EXPECT_EQ(int_global(p, "r"), c.r) << c.body << " run " << run;
    }
    // Three runaway runs give one line, since the message is held back until a run ends clean.
    ASSERT_EQ(diagnostics.size(), 1u) << c.body;
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(diagnostics[0].rfind("table \"Clockwork\" rules: a loop past 1000 turns in " +
                                       std::string(c.where) + "; the rules tick is abandoned",
                                   0),
              0u)
        << diagnostics[0];
    EXPECT_NE(diagnostics[0].find("without a further line until a tick runs clean"),
              std::string::npos);
    // The order matters: the run with go = 0 ends clean and frees the message, and the next
    // runaway run then writes the second line.
    global(p, "go")->int_value = 0;
    scr_run_function(p->loop_function, nullptr);
    global(p, "go")->int_value = 1;
    scr_run_function(p->loop_function, nullptr);
    EXPECT_EQ(diagnostics.size(), 2u) << "a clean run gives the line back: " << c.body;
  }
  // Puts the limit back to its default, so that later tests do not run with 1000.
  scr_reset_state();
  EXPECT_EQ(scr_loop_limit, SCR_DEFAULT_LOOP_LIMIT);
}

TEST(RunTests, ProgramWithoutLoopNamesItsTable) {
  use_test_host();
  ScriptProgram* p = fresh_program();
  // The script folder is in capitals here, and the table's name is still taken from the folder
  // above it, blank included.
  std::filesystem::create_directories(fixture_folder() + "/Lighthouse Run/SCRIPT");
  const std::string path =
      write_fixture("Lighthouse Run/SCRIPT/code.txt", crlf("PROG\n{\nvoid OPEN()\n{\n}\n}\n"));
  scr_load_source(path.c_str());
  scr_imports.print = [](const char* line) { diagnostics.push_back(line); };
  diagnostics.clear();
  EXPECT_FALSE(scr_link_program(p));
  ASSERT_EQ(diagnostics.size(), 1u);
  // The failed link reports this by itself; no function has to be run first.
  EXPECT_EQ(diagnostics[0],
            "script: the program of table \"Lighthouse Run\" has no LOOP function and is not run");
  // Takes the print hook out again, so that later tests do not write into diagnostics.
  scr_reset_imports();
}
