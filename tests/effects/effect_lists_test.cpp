// Line lists and record lists of the effect compiler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect_fixture.h"
#include "effects/internal/effect_lists.h"

// Checks the linked lists a compile context is made of: text lines, branch records and variable
// records, and at the end the release of a whole context. A list starts empty on the stack, is
// filled through the fxc functions and is read back through lines_of or directly through head,
// tail and count. The line tests clear their lists themselves before they go out of scope, because
// a list is expected to be reusable, not self-releasing.
TEST(EffectLines, AppendKeepsOrderAndPrependReversesIt) {
  EffectLineList appended, prepended;
  for (const char* text : {"X", "Y", "Z"}) {
    fxc_append_line(&appended, text);
    fxc_prepend_line(&prepended, text);
  }
  EXPECT_EQ(lines_of(appended), (std::vector<std::string>{"X", "Y", "Z"}));
  EXPECT_EQ(lines_of(prepended), (std::vector<std::string>{"Z", "Y", "X"}));
  EXPECT_EQ(prepended.count, 3);
  EXPECT_EQ(prepended.tail->text, std::string("X"));
  EXPECT_EQ(appended.head->prev, nullptr);
  EXPECT_EQ(appended.tail->next, nullptr);
  fxc_clear_lines(&appended);
  fxc_clear_lines(&prepended);
}

TEST(EffectLines, ClearedListCountsFromZeroAgain) {
  EffectLineList list;
  fxc_append_line(&list, "A");
  // Set by hand so that the clear has a remembered position to drop; a 0 left behind would refer
  // to a line that is gone.
  list.cached_index = 0;
  fxc_clear_lines(&list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.cached_index, -1);
  fxc_append_line(&list, "B");
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(lines_of(list), (std::vector<std::string>{"B"}));
  fxc_clear_lines(&list);
}

TEST(EffectLines, TextLongerThanALineIsCutInsideIt) {
  EffectLineList list;
  std::string long_text(FXC_LINE_LENGTH + 100, 'a');
  EXPECT_FALSE(fxc_line_fits(long_text.c_str()));
  fxc_append_line(&list, long_text.c_str());
  // The length counts the closing zero, so FXC_LINE_LENGTH + 100 characters are cut to
  // FXC_LINE_LENGTH - 1.
  EXPECT_EQ(std::string(list.head->text).size(), static_cast<size_t>(FXC_LINE_LENGTH - 1));
  fxc_clear_lines(&list);
}

TEST(BranchRecords, FindAppendsOnAMissAndFindsTheFirstMatch) {
  EffectBranchList list = {};
  EffectBranchRecord* first = fxc_find_branch_record(&list, "c");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(first->then_text, nullptr);
  EXPECT_EQ(first->break_marker, nullptr);
  EXPECT_EQ(fxc_find_branch_record(&list, "c"), first);
  // An unknown key is appended by the lookup itself, which is why the count goes from 1 to 2
  // without a separate add.
  fxc_find_branch_record(&list, "d");
  EXPECT_EQ(list.count, 2);
  fxc_clear_branch_records(&list);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.count, 0);
}

TEST(VariableRecords, SearchIsExactAndEmptyListFindsNothing) {
  EffectVariableList list = {};
  EXPECT_EQ(fxc_find_variable(&list, "a"), nullptr);
  EffectVariableRecord record = {};
  record.kind = FXC_VAR_TEMPORARY;
  fxc_copy_text(record.target, sizeof record.target, "r2");
  fxc_copy_text(record.name, sizeof record.name, "tPos");
  fxc_append_variable(&list, &record);
  ASSERT_NE(fxc_find_variable(&list, "tPos"), nullptr);
  EXPECT_STREQ(fxc_find_variable(&list, "tPos")->target, "r2");
  EXPECT_EQ(fxc_find_variable(&list, "tpos"), nullptr);
  fxc_clear_variables_list(&list);
  EXPECT_EQ(list.count, 0);
}

TEST(EffectContext, FreeLeavesNoOwnedTextsAndEmptyLists) {
  ContextPtr context = new_context();
  Translated t = translate(
      "[DEFINES] MATRIX WORLD; CONST a=1; TEXTURE tex; PSCONST p=1;\n"
      "[TECHNIQUE] x\n[POSITION] oPos=iPos*4WORLD;\n");
  ASSERT_TRUE(t.ok);
  EffectCompileContext* c = t.context.get();
  // ContextDeleter frees the same context again when t goes out of scope, so this first call has
  // to leave null pointers and empty lists behind.
  fxc_free_context(c);
  EXPECT_EQ(c->vertex_symbol_names[0], nullptr);
  // WORLD fills rows 0 to 3 with its four registers, so the value of a sits in row 4.
  EXPECT_EQ(c->vertex_value_texts[4], nullptr);
  EXPECT_EQ(c->texture_names[0], nullptr);
  EXPECT_EQ(c->pixel_constant_names[0], nullptr);
  EXPECT_EQ(c->effect_lines.count, 0);
  EXPECT_EQ(c->variables.count, 0);
}
