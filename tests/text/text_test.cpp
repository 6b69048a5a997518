// The shared text routines: searches and their empty-text rules, the member dot search, in-place
// edits, readers stopping behind their terminator, nested pairs and number lists.
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TextTests, SearchesFollowTheirEmptyTextRules) {
  EXPECT_EQ(txt_find_char('a', ""), -1);
  EXPECT_EQ(txt_find_char('c', "abc"), 2);
  // The text sought comes first. Empty text is found in "abc" but not in an empty string, where
  // the window search does find it.
  EXPECT_TRUE(txt_contains("", "abc"));
  EXPECT_FALSE(txt_contains("", ""));
  EXPECT_FALSE(txt_contains("x", "abc"));
  EXPECT_TRUE(txt_contains_window("", ""));
  EXPECT_TRUE(txt_contains_window("bc", "abc"));
  EXPECT_FALSE(txt_contains_window("abcd", "abc"));
  EXPECT_TRUE(txt_is_all_digits(""));
  EXPECT_FALSE(txt_is_all_digits("12a"));
  EXPECT_TRUE(txt_starts_with("", "abc"));
  // The arguments are the other way round from txt_starts_with: the text first, then the prefix.
  EXPECT_TRUE(txt_has_prefix("abc", "ab"));
  EXPECT_FALSE(txt_starts_with("abcd", "abc"));
  EXPECT_EQ(txt_count_dots("a.b.c"), 2);
  EXPECT_EQ(txt_find_top_comma("f(a,b),c"), 6);
  EXPECT_EQ(txt_find_top_comma("f(a,b)"), -1);
  // A closing bracket ahead of its opening one still passes, so a true result does not prove
  // proper nesting.
  EXPECT_TRUE(txt_is_balanced(")("));
  EXPECT_FALSE(txt_is_balanced(""));
  EXPECT_FALSE(txt_is_balanced("a[(]"));
}

TEST(TextTests, MemberDotSkipsRegisterPrefixesAndBrackets) {
  EXPECT_EQ(txt_find_member_dot("iPos.xy"), 4);
  EXPECT_EQ(txt_find_member_dot("io"), -1);
  // The dot at index 3 is inside the brackets and is passed over; the one at 6 follows them.
  EXPECT_EQ(txt_find_member_dot("c[a.b].x"), 6);
  EXPECT_EQ(txt_find_member_dot("o.x"), -1);
}

TEST(TextTests, EditsWorkInPlace) {
  char upper[] = "abZ9_z";
  txt_to_upper(upper);
  EXPECT_STREQ(upper, "ABZ9_Z");
  char blanks[] = " a\tb\r\nc ";
  txt_remove_blanks(blanks);
  EXPECT_STREQ(blanks, "abc");
  std::string long_text(3000, 'x');
  txt_remove_blanks(long_text.data());
  // The result is cut to 1023 characters. The string object still has size 3000, so only strlen
  // sees the new terminator.
  EXPECT_EQ(strlen(long_text.c_str()), 1023u);
  char out[16];
  // The count comes before the start: three characters from index 2.
  txt_copy_range(3, 2, out, "abcdef");
  EXPECT_STREQ(out, "cde");
  txt_copy_range(0, 2, out, "abcdef");
  EXPECT_STREQ(out, "");
  txt_copy_range(10, 4, out, "abcdef");  // stops at the end of the source
  EXPECT_STREQ(out, "ef");
}

// Collects the pieces until the reader returns null, copying each into a string before the next
// call. The reader moves the position itself; the guard ends the loop after 20 pieces if it never
// reports the end.
static std::vector<std::string> read_all(char* (*reader)(const char*, int*), const char* text) {
  std::vector<std::string> pieces;
  int position = 0;
  for (int guard = 0; guard < 20; ++guard) {
    char* piece = reader(text, &position);
    if (!piece) break;
    pieces.push_back(piece);
  }
  return pieces;
}

TEST(TextTests, ReadersStopBehindTheirTerminator) {
  // The blanks after B give one last empty token before null.
  EXPECT_EQ(read_all(txt_next_token, "  A  B \n"), (std::vector<std::string>{"A", "B", ""}));
  txt_line_count = 0;
  // Only the newline ends a line, so the carriage return stays in the piece. The count is global,
  // hence the zeroing before, and it includes the last line without a newline.
  EXPECT_EQ(read_all(txt_next_line, "x\r\ny"), (std::vector<std::string>{"x\r", "y"}));
  EXPECT_EQ(txt_line_count, 2);
  EXPECT_EQ(read_all(txt_next_argument, "f(a,b),c"), (std::vector<std::string>{"f(a,b)", "c"}));
  EXPECT_EQ(read_all(txt_next_statement, "a;b;"), (std::vector<std::string>{"a", "b"}));
  int position = 0;
  EXPECT_STREQ(txt_next_until(':', "ab:cd", &position), "ab");
  EXPECT_EQ(position, 3);
  std::string huge(5000, 'y');
  position = 0;
  // The piece is cut to 1023 characters but the position passes the whole line, so the remainder
  // is not returned as another line.
  EXPECT_EQ(strlen(txt_next_line(huge.c_str(), &position)), 1023u);
  EXPECT_EQ(position, 5000);
}

TEST(TextTests, EnclosedTextMatchesNestedPairs) {
  EXPECT_STREQ(txt_inside_parens("f(g(x),y)z"), "g(x),y");
  EXPECT_EQ(txt_inside_parens("f(x"), nullptr);
  EXPECT_EQ(txt_inside_parens("fx"), nullptr);
  EXPECT_STREQ(txt_inside_brackets("a[b[1]]"), "b[1]");
  EXPECT_STREQ(txt_inside_quotes("say 'hi' now"), "hi");
  // An unclosed quote gives everything after it, whereas an unclosed parenthesis gives null.
  EXPECT_STREQ(txt_inside_quotes("it's open"), "s open");
  EXPECT_EQ(txt_inside_quotes("none"), nullptr);
  std::string deep = "(" + std::string(6000, 'q') + ")";
  EXPECT_EQ(strlen(txt_inside_parens(deep.c_str())), 4095u);
}

TEST(TextTests, NumberListsFillZeroedResults) {
  float* v = txt_parse_vec4("0.5");
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  EXPECT_FLOAT_EQ(v[1], 0.0f);
  EXPECT_FLOAT_EQ(v[3], 0.0f);
  v = txt_parse_vec4("1,2,3,4,5");
  EXPECT_FLOAT_EQ(v[3], 4.0f);
  std::string list;
  // Seventeen numbers are one more than the sixteen checked, and the list also ends in a comma.
  for (int i = 1; i <= 17; ++i) list += std::to_string(i) + ",";
  float* values = txt_parse_float_list(list.c_str());
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_FLOAT_EQ(values[15], 16.0f);
  values = txt_parse_float_list("2.5");
  EXPECT_FLOAT_EQ(values[0], 2.5f);
  // The call before left 16 in this place, so zero shows that a shorter list does not keep old
  // values.
  EXPECT_FLOAT_EQ(values[15], 0.0f);
}
