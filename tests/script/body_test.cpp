// The function body parser: the statement kinds of each form, keywords nesting under braceless
// heads, statement texts and source lines, and errors and capacities ending a body cleanly.
#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"

// One letter per statement kind; a FINCONDITION closing a braceless body is 'f'.
static std::string kinds_of(const ScriptFunction* function) {
  // Indexed by the value of the statement kind, so the letters must stand in the order of the
  // TYPE_ values, which have to stay within 0 to 14. A kind inserted in the middle shifts every
  // later letter and with it the strings expected in the tables below.
  static const char letters[] = "?OCRAFLNSBKZEWX";
  std::string out;
  for (int i = 0; i < function->statement_count; ++i) {
    const ScriptStatement& s = function->statements[i];
    out += s.kind == TYPE_FINCONDITION && s.single_body ? 'f' : letters[s.kind];
  }
  return out;
}

// Wraps the body as the LOOP of a minimal program. The newline put after the body keeps its last
// line, even an unfinished one, apart from the closing brace.
static ScriptProgram* load_loop(const std::string& body) {
  return load_rules("PROG\n{\nvoid LOOP()\n{\n" + body + "\n}\n}\n");
}

// Pins where each block closes. In "if (a) if (b) x=1; else y=2;" the else belongs to the inner
// if, and both heads close only at the end: CCOEOff. With braces around x=1 the inner head is
// dropped before them, giving COEOf. A break does not end a braceless body, so the y=1 behind it
// still comes before the f. Loops give the same kinds with or without braces.
TEST(BodyTests, StatementFormsGiveTheirKindSequences) {
  struct Case {
    const char* body;
    const char* kinds;
  } cases[] = {
      {"if (a)\nx=1;", "COf"},
      {"if(a)x=1;", "COf"},
      {"if (a) break;\ny=1;", "CBOf"},
      {"if (a) if (b) x=1; else y=2;", "CCOEOff"},
      {"if (a) if (b) { x=1; } else y=2;", "COEOf"},
      {"if (a) {\nx=1;\n} else {\ny=2;\n}", "COEOF"},
      {"if (a) {\nx=1;\n}\nelse if (b) {\ny=2;\n}", "COEOF"},
      {"if (a) x=1;\nelse\nif (b) y=2;", "COECOff"},
      {"points=3;", ""},
      {"switch (v) {\ncase 2: y=1;\ncase 3:\nbreak;\n}", "SKKBZ"},
      {"switch v\ncase 2\nx=1;", "O"},
      {"for(i=0;i<10;i++) x=1;", "LON"},
      {"for (i=9; i>=0; i--)\n{\nx=1;\n}", "LON"},
      {"while (a) {\nx=1;\n}", "WOX"},
      {"while(a) x++;", "WOX"},
      {"return 5;", "R"},
      {"f(1, \"a=b\");\nx+=2;\nx--;\ny-=1;", "AOOO"},
      {"x=1; # (unclosed\ny=2;\nz=3; )\nw=4;", "OO"},
      {"if (a) {\nif (b) {\nx=1;\n}}\ny=2;", "CCOFFO"},
  };
  // The null check is an ASSERT because the next line reads through the pointer; a wrong sequence
  // only fails its own row, and the rows after it still run.
  for (const Case& c : cases) {
    ScriptProgram* program = load_loop(c.body);
    ASSERT_NE(program->loop_function, nullptr) << c.body;
    EXPECT_EQ(kinds_of(program->loop_function), c.kinds) << c.body;
  }
}

// return, for, while, switch and case count only at the start of a statement: behind a braceless
// if or else they are its body.
TEST(BodyTests, KeywordsBehindABracelessHeadNestUnderIt) {
  // The y=1 at the end of a body shows where the if closes: in CRfO the f comes before the last O,
  // so y=1 runs whatever the condition. The lastcase rows hold the keyword inside a longer name,
  // which must stay a plain assignment.
  struct Case {
    const char* body;
    const char* kinds;
  } cases[] = {
      {"if (x>3) return 1;\ny=1;", "CRfO"},
      {"if (a) for (i=0;i<3;i++) x=1;\ny=1;", "CLONfO"},
      {"if (a) while (b) x++;\ny=1;", "CWOXfO"},
      {"if (a) switch (v) {\ncase 1:\nx=1;\nbreak;\n}\ny=1;", "CSKOBZfO"},
      {"if (a) lastcase = 1;", "COf"},
      {"if (a) x=1;\nelse return 2;", "COERf"},
      {"if (a) x=1;\nelse for (i=0;i<3;i++) x=2;", "COELONf"},
      {"if (a) x=1;\nelse while (b) x++;", "COEWOXf"},
      {"if (a) x=1;\nelse switch (v) {\ncase 1:\nx=2;\n}\ny=1;", "COESKOZfO"},
      {"if (a) x=1;\nelse lastcase = 1;", "COEOf"},
  };
  for (const Case& c : cases) {
    ScriptProgram* program = load_loop(c.body);
    ASSERT_NE(program->loop_function, nullptr) << c.body;
    EXPECT_EQ(kinds_of(program->loop_function), c.kinds) << c.body;
    // None of these forms may be accepted by dropping a piece, so the log has to be empty as well.
    EXPECT_EQ(parse_log(), "") << c.body;
  }
}

// The log quotes the dropped head without its blanks. The second load shows that an ordinary
// braced if logs nothing and that messages of the load before do not linger.
TEST(BodyTests, SwallowedHeadsAreNamedInTheLog) {
  load_loop("if (a) {\nx=1;\n}\nelse if (b) {\ny=2;\n}");
  EXPECT_NE(parse_log().find("[if(b)] skipped before its braces"), std::string::npos)
      << parse_log();
  load_loop("if (a) {\nx=1;\n}");
  EXPECT_EQ(parse_log(), "");
}

TEST(BodyTests, StatementTextsHoldTheirPieces) {
  ScriptFunction* f =
      load_loop("for (i=9; i>=0; i--) x=1;\nreturn(x);\ny += 2 ;\ncase 7:\n")->loop_function;
  // The fixed indices below rest on this sequence: 0 is the for head, 1 its body, 2 the loop's
  // end, 3 the return, 4 the += and 5 the case, which is accepted here without a switch around it.
  ASSERT_EQ(kinds_of(f), "LONROK");
  EXPECT_STREQ(f->statements[0].text1, "--");
  EXPECT_STREQ(f->statements[0].text2, "i");
  EXPECT_STREQ(f->statements[0].text3, "9");
  EXPECT_STREQ(f->statements[0].text4, "i>=0");
  // The loop's end carries the counter's name too, not just the head.
  EXPECT_STREQ(f->statements[2].text2, "i");
  EXPECT_STREQ(f->statements[3].text3, "(x)") << "the whole value, not \"x)\"";
  EXPECT_STREQ(f->statements[4].text1, "y");
  EXPECT_STREQ(f->statements[4].text2, "+=");
  EXPECT_STREQ(f->statements[4].text3, "2");
  EXPECT_STREQ(f->statements[5].text2, "7");
}

TEST(BodyTests, SourceLinesFollowTheFile) {
  ScriptFunction* f = load_loop("x=1;\n\ny=2;")->loop_function;
  ASSERT_EQ(f->statement_count, 2);
  // Compared as a difference, so the test does not depend on the number of the body's first line.
  // The blank line counts: y=2 stands two lines below x=1.
  EXPECT_EQ(f->source_lines[1] - f->source_lines[0], 2);
}

TEST(BodyTests, ErrorsEndTheBodyWithTheirLogLines) {
  // The literals are split after \xB0 because a hex escape takes in every hex digit that follows:
  // written in one piece, the 1 of the line number would become part of the escape.
  struct Case {
    const char* body;
    const char* log;
  } cases[] = {
      {"diff=3;",
       "LOOP::Warning ligne n\xB0"
       "1 [diff=3;]\r\n"},
      {"int g()",
       "LOOP::Warning ligne n\xB0"
       "1 [int g()]\r\n"},
      {"for x",
       "LOOP::Warning ligne n\xB0"
       "1 [for x]\r\n"},
      {"for(i=0;i<3;i+=2) x=1;",
       "LOOP::Warning ligne n\xB0"
       "1 [for(i=0;i<3;i+=2) x=1;]\r\n"},
      {"x=1;\nelse y=2;",
       "LOOP::Warning ligne n\xB0"
       "4 [else y=2;] no if matching else\r\n"},
      {"int a",
       "LOOP::Erreur ligne n\xB0"
       "1\r\n"},
  };
  for (const Case& c : cases) {
    // OPEN follows the faulty body as a probe: if parsing went on after the error, open_function
    // would be set.
    ScriptProgram* program = load_rules("PROG\n{\nvoid LOOP()\n{\n" + std::string(c.body) +
                                        "\n}\nvoid OPEN()\n{\n}\n}\n");
    EXPECT_EQ(parse_log(), c.log) << c.body;
    EXPECT_EQ(program->open_function, nullptr) << "parsing stopped: " << c.body;
  }
}

// Unlike the errors above, these heads are dropped one by one and x=1 is still read. The whole log
// is compared, so it also pins that "struct s" inside a body vanishes without a message.
TEST(BodyTests, DroppedStatementsLogAndParsingGoesOn) {
  ScriptProgram* program = load_loop("switch v\ncase 2\nstruct s\nx=1;");
  EXPECT_EQ(kinds_of(program->loop_function), "O");
  EXPECT_EQ(parse_log(),
            "LOOP::Warning ligne n\xB0"
            "1 [switchv] bad argument\r\n"
            "LOOP::Warning ligne n\xB0"
            "3 [case 2] syntax error\r\n");
}

TEST(BodyTests, MissingBraceAndTruncatedFilesEndCleanly) {
  // The file ends with both the if and LOOP open; the function must still be there, with the brace
  // error in the log.
  ScriptProgram* program = load_rules("PROG\n{\nvoid LOOP()\n{\nx=1;\nif (a) {\ny=2;\n");
  ASSERT_NE(program->loop_function, nullptr);
  EXPECT_NE(parse_log().find("Erreur d'accolade n\xB0"), std::string::npos);
  // Each cut says in the log what it left open, but for a cut initialiser list.
  struct Case {
    const char* text;
    const char* logged;
  } cuts[] = {{"PROG\n{\nvoid LOOP()", "LOOP::Erreur d'accolade n\xB0"},
              {"PROG\n{\nvoid f(int a", "f::Erreur d'accolade n\xB0"},
              {"PROG\n{\nint t[3]={1,", ""},
              {"PROG\n{\nstruct s\n{\nfloat", "::Erreur structure without '}' [s]"},
              {"PROG\n{\nvoid LOOP()\n{\nif (a",
               "LOOP::Warning ligne n\xB0"
               "1 [if (a]"}};
  for (const Case& cut : cuts) {
    load_rules(cut.text);
    // An empty expectation needs its own branch: find("") matches in any log, so it would prove
    // nothing.
    if (cut.logged[0])
      EXPECT_NE(parse_log().find(cut.logged), std::string::npos) << cut.text << "\n" << parse_log();
    else
      EXPECT_EQ(parse_log(), "") << cut.text;
  }
}

TEST(BodyTests, StatementCapacityRefusesTheBody) {
  std::string body;
  // The bound is inclusive, which makes one statement more than fits. The count must then stop at
  // the capacity.
  for (int i = 0; i <= SCR_MAX_STATEMENTS; ++i) body += "x=1;\n";
  ScriptProgram* program = load_loop(body);
  EXPECT_EQ(program->loop_function->statement_count, SCR_MAX_STATEMENTS);
  EXPECT_NE(parse_log().find("too many statements"), std::string::npos);

  std::string nested;
  // One head more than the allowed depth. The blocks are never closed, so the log is searched for
  // the depth message rather than compared whole.
  for (int i = 0; i < SCR_MAX_BLOCK_DEPTH + 1; ++i) nested += "if (a) {\n";
  program = load_loop(nested);
  EXPECT_NE(parse_log().find("nested too deep"), std::string::npos);
}
