// The text routines the parser, translator and compiler share: finding a word before a mark,
// finding a text (outside quoted stretches or anywhere), wrapping in parentheses in place and
// telling number texts.
#include "script/internal/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(StringsTests, NameStartBeforeScansBackFromTheLastMarkToABlankStarOrEquals) {
  struct Case {
    const char* text;
    char mark;
    int expected;
  } cases[] = {
      {"int count;", ';', 4},
      {"float *p;", ';', 7},
      {"int*q;", ';', 4},
      {"a=b;", ';', 2},
      {"name;", ';', 0},           // no blank before it: the word starts the text
      {"int a; int b;", ';', 11},  // the last ';' counts, not the first
      {"int v[3];", '[', 4},       // the mark need not end the text
      {"struct pair p[2];", '[', 12},
      {"int x ;", ';', 6},  // a blank right before the mark: the word is empty
      {";", ';', 0},
      {"int a", ';', -1},  // no such mark
      {"", ';', -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scr_name_start_before(c.text, c.mark), c.expected) << c.text << " " << c.mark;
}

TEST(StringsTests, FindTextGivesTheFirstIndexOrMinusOne) {
  struct Case {
    const char* needle;
    const char* text;
    int expected;
  } cases[] = {
      // the first of two
      {"b", "abcb", 1},
      {"abc", "abc", 0},
      {"cb", "abcb", 2},
      {"x", "abc", -1},
      // longer than the text
      {"abcd", "abc", -1},
      // an empty text holds nothing, and an empty needle is found at once
      {"a", "", -1},
      {"", "abc", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scr_find_text(c.needle, c.text), c.expected) << c.needle << " in " << c.text;
}

TEST(StringsTests, ContainsOutsideQuotesIgnoresWhatQuotesEnclose) {
  struct Case {
    const char* needle;
    const char* text;
    bool expected;
  } cases[] = {
      {"if", "if(a>b)", true},
      {"if", "PRINT(\"if\")", false},
      {"if", "PRINT(\"if\");if(a)", true},  // once inside and once outside
      {"a", "\"a\"\"a\"", false},           // two quoted stretches in a row
      {"b", "\"a\"b\"c\"", true},           // between two stretches
      {"bc", "ab\"x\"c", false},            // a stretch between the halves does not join them
      {"x", "a\"x", false},                 // an unclosed quote runs to the end
      {"\"", "say \"hi\"", true},           // the quotes themselves stay outside
      {"z", "abc", false},
      {"", "abc", true},
      {"a", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scr_contains_outside_quotes(c.needle, c.text), c.expected)
        << c.needle << " in " << c.text;
}

TEST(StringsTests, ParenthesizeWrapsInPlaceWithinTheBufferOnly) {
  struct Case {
    const char* text;
    int size;
    const char* expected;
  } cases[] = {
      {"a+b", 16, "(a+b)"},
      {"(a)*(b)", 16, "((a)*(b))"},
      {"", 16, "()"},
      // exactly room for both parentheses and the end, then one byte short: left as it is
      {"a+b", 6, "(a+b)"},
      {"a+b", 5, "a+b"},
  };
  for (const Case& c : cases) {
    char buffer[24];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, c.text);
    scr_parenthesize(buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.text << " in " << c.size;
    // Nothing is written past the size given.
    for (int i = c.size; i < static_cast<int>(sizeof buffer); ++i)
      EXPECT_EQ(buffer[i], '#') << c.text << " at " << i;
  }
}

TEST(StringsTests, NumberTextHoldsOnlyDigitsAndPoints) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"0", true},    {"1234567890", true}, {"1.5", true}, {".5", true},  {"1.2.3", true},
      {".", true},    {"", true},           {"-1", false}, {"+1", false}, {"1e5", false},
      {"12a", false}, {"x1", false},        {" 1", false}, {"1 ", false}, {"1,5", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scr_is_number_text(c.text), c.expected) << "'" << c.text << "'";
}
