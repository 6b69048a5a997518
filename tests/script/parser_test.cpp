// The program and declaration parser: the line grammar of globals, struct layouts and swallowing
// definitions, function heads, and the capacities and parse log that refuse with a line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script_fixture.h"

static ScriptProgram* load_block(const std::string& block) {
  return load_rules("PROG\n{\n" + block + "\nvoid LOOP()\n{\n}\n}\n");
}

TEST(ParserTests, GlobalDeclarationsFollowTheLineGrammar) {
  ScriptProgram* p = load_block("int a=5;");
  ASSERT_EQ(p->global_count, 1);
  EXPECT_STREQ(p->globals[0].name, "a");
  EXPECT_EQ(p->globals[0].kind, SCR_KIND_INT);
  EXPECT_EQ(p->globals[0].initial_int, 5);

  p = load_block("int a = 5;");
  ASSERT_EQ(p->global_count, 1);
  // The nameless variable still takes a slot, which is why global_count is 1 here while a search
  // for "a" would find nothing.
  EXPECT_STREQ(p->globals[0].name, "") << "a blank before '=' ends the name search";

  p = load_block("int a, b, c;");
  ASSERT_EQ(p->global_count, 3);
  EXPECT_STREQ(p->globals[2].name, "c");
  EXPECT_EQ(p->globals[1].kind, SCR_KIND_INT);

  p = load_block("float t[4]={1,2,3,4};");
  ASSERT_EQ(p->global_count, 1);
  EXPECT_EQ(p->globals[0].kind, SCR_KIND_FLOAT_ARRAY);
  EXPECT_EQ(p->globals[0].element_count, 4);
  EXPECT_FLOAT_EQ(p->globals[0].float_array[3], 4.0f);

  p = load_block("vector v={1,0,0};");
  ASSERT_EQ(p->global_count, 1);
  // Slot 0 of the type table is the built-in vector, so the three items land in its x, y and z
  // words of float_array.
  EXPECT_EQ(p->globals[0].struct_type, 0);
  EXPECT_FLOAT_EQ(p->globals[0].float_array[0], 1.0f);
  EXPECT_FLOAT_EQ(p->globals[0].float_array[2], 0.0f);

  p = load_block("char* s=\"abc\";");
  ASSERT_EQ(p->global_count, 1);
  EXPECT_EQ(p->globals[0].kind, SCR_KIND_STRING);
  EXPECT_STREQ(p->globals[0].string_value, "abc");

  // The break falls inside the braces: the item "1," stands on the first line, and items 2 and 3
  // with the closing brace on the next.
  p = load_block("int tab[3]={1,\n2,3};");
  ASSERT_EQ(p->global_count, 1);
  EXPECT_EQ(p->globals[0].int_array[2], 3) << "an initialiser may run over lines";
  EXPECT_NE(p->loop_function, nullptr) << "the initialiser's '}' does not end the block";
}

TEST(ParserTests, InitialiserLongerThanTheArrayKeepsItsSize) {
  ScriptProgram* p = load_block("float t[2]={1,2,3,4,5};");
  ASSERT_EQ(p->global_count, 1);
  // Five items meet two elements. The declared count wins, so index 1 is the last one that may be
  // read and the items 3, 4 and 5 are dropped.
  EXPECT_EQ(p->globals[0].element_count, 2);
  EXPECT_FLOAT_EQ(p->globals[0].float_array[1], 2.0f);

  p = load_rules("PROG\n{\nvoid LOOP()\n{\nfloat t[4]={1,2,3};\nint u[2]={1,2,3};\n}\n}\n");
  ScriptFunction* loop = p->loop_function;
  ASSERT_EQ(loop->local_count, 2);
  // A local keeps its initialiser as a raw block whose byte size follows the smaller of item count
  // and element count: three floats for t[4] give 3 * 4 = 12, and three ints for u[2] are cut to 2
  // * 4 = 8.
  EXPECT_EQ(loop->locals[0].initial_size, 12);
  EXPECT_FLOAT_EQ(static_cast<float*>(loop->locals[0].initial_data)[2], 3.0f);
  EXPECT_EQ(loop->locals[1].initial_size, 8);
}

TEST(ParserTests, LineWithTwoNumberTypesFillsTheArrayItDeclaresLast) {
  // Both words declare an array; the int one comes last and takes the items (it once had them
  // written through the float storage it does not have).
  for (const char* block : {"float int t[2]={3,4};", "int float t[2]={3,4};"}) {
    ScriptProgram* p = load_block(block);
    // Each type word declares a variable of its own, so one line gives two globals. The int array
    // sits at index 1 for both word orders, so slots do not follow the order of the words.
    ASSERT_EQ(p->global_count, 2) << block;
    EXPECT_EQ(p->globals[1].kind, SCR_KIND_INT_ARRAY) << block;
    EXPECT_EQ(p->globals[1].int_array[1], 4) << block;
  }
  ScriptProgram* p = load_rules("PROG\n{\nvoid LOOP()\n{\nfloat int u[2]={5,6};\n}\n}\n");
  ASSERT_EQ(p->loop_function->local_count, 2);
  // The same rule for locals: the int array is the second local, and its two items make 2 * 4 = 8
  // bytes.
  EXPECT_EQ(p->loop_function->locals[1].initial_size, 8);
  EXPECT_EQ(static_cast<int32_t*>(p->loop_function->locals[1].initial_data)[1], 6);
}

TEST(ParserTests, StructTypeLaysMembersOutInWords) {
  ScriptProgram* p = load_block("struct pair\n{\nfloat a;\nint b[2];\n}\nstruct pair q[3];");
  // Vector and matrix hold slots 0 and 1 of every fresh program, so the first declared type is
  // number 2 and the count becomes 3.
  ASSERT_EQ(p->struct_type_count, 3);
  const ScriptStructType& pair = p->struct_types[2];
  EXPECT_STREQ(pair.name, "pair");
  ASSERT_EQ(pair.member_count, 2);
  EXPECT_EQ(pair.member_kinds[0], SCR_KIND_FLOAT);
  EXPECT_EQ(pair.member_kinds[1], SCR_KIND_INT_ARRAY);
  // Offsets count words, not bytes. The float a fills word 0, so b starts at word 1 and covers
  // words 1 and 2; three words of four bytes give the byte_size of 12.
  EXPECT_EQ(pair.member_offsets[1], 1);
  EXPECT_EQ(pair.byte_size, 12);
  EXPECT_EQ(scr_find_member(&pair, "b"), 1);
  EXPECT_EQ(scr_find_member(&pair, "c"), -1);
  ASSERT_EQ(p->global_count, 1);
  EXPECT_STREQ(p->globals[0].name, "q");
  // An array of structs is one global; its three elements show only in element_count.
  EXPECT_EQ(p->globals[0].element_count, 3);
}

TEST(ParserTests, BraceOnTheStructNameLineOpensTheMembers) {
  ScriptProgram* p = load_rules(
      "PROG\n{\nstruct pair {\nfloat a;\nint b[2];\n}\nstruct none { }\nint g;\n"
      "void f()\n{\nint x;\n}\nvoid LOOP()\n{\n}\n}\n");
  // Two built-in types plus pair and none. The empty type keeps its slot although it has no
  // members.
  ASSERT_EQ(p->struct_type_count, 4);
  EXPECT_STREQ(p->struct_types[2].name, "pair");
  EXPECT_EQ(p->struct_types[2].member_count, 2);
  EXPECT_EQ(p->struct_types[2].byte_size, 12);
  EXPECT_STREQ(p->struct_types[3].name, "none");
  EXPECT_EQ(p->struct_types[3].member_count, 0);
  EXPECT_EQ(p->global_count, 1) << "the one-line type does not end the block";
  ScriptFunction* f = find_function(p, "f");
  ASSERT_NE(f, nullptr) << "the next function is read as a function";
  // The local x belongs to f. Had a struct still been waiting for its brace, f's body would have
  // been read as members.
  EXPECT_EQ(f->local_count, 1);
  EXPECT_NE(p->loop_function, nullptr);
  EXPECT_EQ(parse_log(), "");
}

// A definition whose '{' comes only with the next function takes that function for its members.
TEST(ParserTests, SwallowingStructsAreNamedInTheLog) {
  // Each block is paired with the complete log it must give, so an extra message fails the case as
  // well as a missing one.
  struct Case {
    const char* block;
    const char* log;
  } cases[] = {
      {"struct pair\nvoid f()\n{\nint x;\n}", "::Erreur structure pair swallows [void f()]\r\n"},
      {"struct pair\n{\nfloat a;", "::Erreur structure without '}' [pair]\r\n"},
      {"struct pair\n# no brace", "::Erreur structure without '{' [pair]\r\n"},
  };
  for (const Case& c : cases) {
    // LOOP comes first and PROG's own closing brace is left out on purpose: a brace behind the
    // block would supply the very '}' that the second case must lack.
    load_rules("PROG\n{\nvoid LOOP()\n{\n}\n" + std::string(c.block));
    EXPECT_EQ(parse_log(), c.log) << c.block;
  }
}

TEST(ParserTests, FunctionHeadsGiveNamesReturnCodesAndParameters) {
  ScriptProgram* p = load_rules(
      "PROG\n{\nvoid f(int n, float x)\n{\n}\nvoid g(char *p, vector v, matrix m)\n{\n}\n"
      "void h()\n{\n}\nvoid MYLOOP()\n{\n}\nvoid OPENING()\n{\n}\n}\n");
  ScriptFunction* f = find_function(p, "f");
  ASSERT_NE(f, nullptr);
  // The function is void, yet its code is 1, because the whole head line is searched and the
  // parameter "int n" matches. The head of h holds no such word and gives 0.
  EXPECT_EQ(f->return_type, 1) << "the head holds \"int\"";
  ASSERT_EQ(f->param_count, 2);
  EXPECT_STREQ(f->params[1].name, "x");
  EXPECT_EQ(f->params[1].kind, SCR_KIND_FLOAT);
  ScriptFunction* g = find_function(p, "g");
  ASSERT_EQ(g->param_count, 3);
  // The star stays part of the name, so a body that says p does not name this parameter.
  EXPECT_STREQ(g->params[0].name, "*p");
  EXPECT_EQ(g->params[0].kind, SCR_KIND_STRING);
  EXPECT_EQ(g->params[2].struct_type, 1);
  EXPECT_EQ(find_function(p, "h")->return_type, 0);
  EXPECT_EQ(find_function(p, "h")->param_count, 0);
  // MYLOOP and OPENING are taken as the two entry points: a name only has to contain LOOP or OPEN,
  // not equal it.
  EXPECT_NE(p->loop_function, nullptr);
  EXPECT_NE(p->open_function, nullptr);
}

// The head line's '{' once sent the body parser on to the next line holding one, the next
// function's head: the table lost its LOOP.
TEST(ParserTests, BraceOnTheHeadLineOpensTheBody) {
  ScriptProgram* p = load_rules(
      "PROG\n{\nint g;\nint twice(int a) {\nreturn a*2;\n}\nint one() { return 1; }\n"
      "void empty() {}\nvoid OPEN() {\ng=5;\n}\nvoid LOOP()\n{\ng=twice(3)+one();\n}\nint h;\n}\n");
  EXPECT_EQ(parse_log(), "");
  ScriptFunction* twice = find_function(p, "twice");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->param_count, 1);
  ASSERT_EQ(twice->statement_count, 1);
  EXPECT_EQ(twice->statements[0].kind, TYPE_RETOUR);
  ASSERT_EQ(find_function(p, "one")->statement_count, 1) << "statements behind the '{' count";
  EXPECT_EQ(find_function(p, "empty")->statement_count, 0);
  ASSERT_NE(p->open_function, nullptr);
  EXPECT_EQ(p->open_function->statement_count, 1);
  ASSERT_NE(p->loop_function, nullptr);
  EXPECT_EQ(p->loop_function->statement_count, 1);
  // The globals are g and h. Since h stands behind every function, it is counted only if none of
  // the one-line bodies closed the PROG block early.
  EXPECT_EQ(p->global_count, 2) << "a one-line body's '}' does not end the block";
}

TEST(ParserTests, UnknownParameterTypeFailsTheProgramParse) {
  // "void" is no parameter type, so the list (void) is an error and not an empty list; a function
  // without parameters is written f().
  ScriptProgram* p = load_rules("PROG\n{\nvoid f(void)\n{\n}\nvoid LOOP()\n{\n}\n}\n");
  EXPECT_NE(find_function(p, "f"), nullptr) << "the record stays";
  EXPECT_EQ(p->loop_function, nullptr) << "the rest of the block is not read";
  EXPECT_EQ(parse_log(), "f::Erreur definition de la fonction [f]\r\n");
}

// Numbers the pieces from 0 and ends each with a semicolon and a line break: repeated("int g", 2)
// gives "int g0;" and "int g1;". The first name past a capacity of N therefore carries the number
// N.
static std::string repeated(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece + std::to_string(i) + ";\n";
  return out;
}

TEST(ParserTests, CapacitiesRefuseWithALogLine) {
  // One declaration too many: g0 to g63 fill the table and g64 is refused. LOOP is still read, so
  // a full table does not stop the parse.
  ScriptProgram* p = load_block(repeated("int g", 65));
  EXPECT_EQ(p->global_count, SCR_MAX_GLOBALS);
  EXPECT_NE(parse_log().find("too many globals [g64]"), std::string::npos);
  EXPECT_NE(p->loop_function, nullptr);

  std::string types;
  // The two built-in types count against the capacity, so t0 to t13 fill the 16 slots and the
  // fifteenth declared type, t14, is refused.
  for (int i = 0; i < 15; ++i) types += "struct t" + std::to_string(i) + "\n{\nfloat a;\n}\n";
  p = load_block(types);
  EXPECT_EQ(p->struct_type_count, SCR_MAX_STRUCT_TYPES);
  EXPECT_NE(parse_log().find("too many structure types [t14]"), std::string::npos);

  // Again one more than fits; the surplus member is dropped while the type itself stays in slot 2.
  std::string members = "struct big\n{\n" + repeated("float m", 129) + "}\n";
  p = load_block(members);
  EXPECT_EQ(p->struct_types[2].member_count, SCR_MAX_MEMBERS);

  std::string params;
  // The comma goes before every parameter but the first, giving "int p0,int p1" and so on up to
  // p12.
  for (int i = 0; i < 13; ++i) params += std::string(i ? "," : "") + "int p" + std::to_string(i);
  p = load_rules("PROG\n{\nvoid f(" + params + ")\n{\n}\n}\n");
  EXPECT_NE(parse_log().find("too many parameters"), std::string::npos);
  EXPECT_EQ(find_function(p, "f")->param_count, SCR_MAX_PARAMS);

  p = load_rules("PROG\n{\nvoid LOOP()\n{\n" + repeated("int l", 65) + "}\n}\n");
  EXPECT_EQ(p->loop_function->local_count, SCR_MAX_LOCALS);

  // A zero count, an oversized count and an unknown type are each refused without taking a slot,
  // which leaves ok as the only global, at index 0.
  p = load_block("int z[0];\nint h[99999999];\nstruct nosuch n;\nfloat ok;");
  ASSERT_EQ(p->global_count, 1);
  EXPECT_STREQ(p->globals[0].name, "ok");
  EXPECT_NE(parse_log().find("bad element count [z]"), std::string::npos);
  EXPECT_NE(parse_log().find("unknown structure type [nosuch]"), std::string::npos);
}

// Counts near or past the int range once wrapped into small or negative sizes and were taken.
TEST(ParserTests, HugeCountsAreRefusedWithoutWrapping) {
  ScriptProgram* p = load_block(
      "struct big\n{\nfloat a;\nfloat c[600000000];\nint d[4294967297];\nint e[2];\n}\n"
      "struct big b;");
  const ScriptStructType& big = p->struct_types[2];
  // Refused members take no room. 600000000 floats need 2.4 billion bytes, more than an int holds,
  // and 4294967297 would wrap to 1 in 32 bits. With both gone, e follows a directly: 4 + 2 * 4 =
  // 12 bytes.
  ASSERT_EQ(big.member_count, 2);
  EXPECT_STREQ(big.member_names[1], "e");
  EXPECT_EQ(big.byte_size, 12);
  EXPECT_NE(parse_log().find("bad member size [c]"), std::string::npos);
  EXPECT_NE(parse_log().find("bad member size [d]"), std::string::npos);

  // In 32 bits these counts would wrap to 1, 1 and 2 and pass as small valid arrays, so the range
  // has to be checked on the unwrapped number.
  p = load_block("int h[4294967297];\nfloat f[-4294967295];\nstruct big s[4294967298];\nint ok;");
  ASSERT_EQ(p->global_count, 1);
  EXPECT_STREQ(p->globals[0].name, "ok");
  for (const char* name : {"[h]", "[f]", "[s]"})
    EXPECT_NE(parse_log().find(std::string("bad element count ") + name), std::string::npos)
        << name;
}

TEST(ParserTests, ParseLogStopsAtItsCapacity) {
  std::string block;
  // Only the first 64 globals fit; the other 336 are refused, and refusals are what write to the
  // log.
  for (int i = 0; i < 400; ++i) block += "int g" + std::to_string(i) + ";\n";
  load_block(block);
  EXPECT_LT(scr_parse_error_position, SCR_LOG_SIZE);
  // The position equals the string length, so the log stays terminated exactly where the next
  // message would be added, even after messages no longer fit.
  EXPECT_EQ(strlen(scr_parse_error_log), static_cast<size_t>(scr_parse_error_position));
}
