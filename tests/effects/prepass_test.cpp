// The description pre-pass: comments, gathering, increments and the flattening of if/else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "effects/effects.h"
#include "effects/internal/prepass.h"

namespace {

std::string take(char* text) {
  std::string out = text;
  std::free(text);
  return out;
}

std::string gather(const char* text) {
  int position = 0;
  return take(fxc_gather_statements(text, &position));
}

}  // namespace

TEST(StripComments, HashAndDoubleSlashRunToTheLineEnd) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a=b; # note\nc=d;", "a=b; \nc=d;"},
      {"a=b; // note\r\nc=d;", "a=b; \r\nc=d;"},
      {"a=b/c;", "a=b/c;"},
      {"x # to the end", "x "},
      {"#\n#\n", "\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(take(fxc_strip_comments(c.text)), c.expected) << c.text;
}

TEST(ExpandIncrements, CompoundAssignmentsAreSpelledOut) {
  struct Case {
    const char* gathered;
    const char* expected;
  } cases[] = {
      {"a.x+=b.y;", "a.x=a.x+b.y;"},
      {"a-=b;", "a=a-b;"},
      {"a-=b*c;", "a=a-b*c;"},
      // The whole right side is taken away, each outer term's sign turned: no brackets, so an
      // instruction reads no more constants than the plain spelling's.
      {"a-=b-c;", "a=a-b+c;"},
      {"a.xy-=b+c*d;", "a.xy=a.xy-b-c*d;"},
      {"a-=-b+c;", "a=a+b-c;"},
      // Signs inside brackets, after an operator and of an exponent are the term's own.
      {"a-=b*-c-d;", "a=a-b*-c+d;"},
      {"a-=(b-c)*d;", "a=a-(b-c)*d;"},
      {"a-=c[a0.x+1]-d;", "a=a-c[a0.x+1]+d;"},
      {"a-=1e-3-b.x;", "a=a-1e-3+b.x;"},
      {"a+=b-c;", "a=a+b-c;"},
      {"a = b;c+= d;", "a = b;c=c+d;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(take(fxc_expand_increments(c.gathered)), c.expected) << c.gathered;
}

TEST(BraceBranches, UnbracedBodiesGetBraces) {
  EXPECT_EQ(take(fxc_brace_branches("if(a>b)x=y;elsex=z;")), "if(a>b){x=y;}else{x=z;}");
  EXPECT_EQ(take(fxc_brace_branches("if(a>b){x=y;}w=1;")), "if(a>b){x=y;}w=1;");
}

class Flatten : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { fxc_set_reserved_registers(GetParam()); }
  void TearDown() override { fxc_reset_state(); }
  std::string m() const { return GetParam() ? "r31" : "r11"; }
  std::string a() const { return GetParam() ? "r30" : "r10"; }
  std::string b() const { return GetParam() ? "r29" : "r9"; }
};

TEST_P(Flatten, IfElseBlendsBothBranchesWithTheMask) {
  EXPECT_EQ(gather("if(d>0.5){c=c1;}else{c=c2;}"),
            m() + ".x=sge(d,0.5)\n" + m() + ".y=slt(d,0.5)\n" + a() + "=(c1)*" + m() + ".x\n" +
                b() + "=(c2)*" + m() + ".y\nc=" + a() + "+" + b() + "\n");
}

TEST_P(Flatten, ScratchOperandsFollowTheTargetMask) {
  EXPECT_EQ(gather("if(d<0.5){c.x=e;}"), m() + ".x=sge(0.5,d)\n" + m() + ".y=slt(0.5,d)\n" + m() +
                                             ".z=(e)*" + m() + ".x\n" + m() + ".w=(c.x)*" + m() +
                                             ".y\nc.x=" + m() + ".z+" + m() + ".w\n");
  std::string two = gather("if(a>=b){t.xy=u;}");
  EXPECT_NE(two.find(a() + ".xy=(u)*" + m() + ".x\n" + a() + ".zw=(t.xy)*" + m() +
                     ".y\nt.xy=" + a() + ".xy+" + a() + ".zw\n"),
            std::string::npos)
      << two;
  std::string three = gather("if(a>b){}else{t.xyz=u;}");
  EXPECT_NE(three.find(a() + ".xyz=(t.xyz)*" + m() + ".x\n" + b() + ".xyz=(u)*" + m() +
                       ".y\nt.xyz=" + a() + ".xyz+" + b() + ".xyz\n"),
            std::string::npos)
      << three;
}

INSTANTIATE_TEST_SUITE_P(AssemblyAndModel3, Flatten, ::testing::Bool());

TEST(FlattenBranches, JumpsAndLastAssignments) {
  fxc_set_reserved_registers(false);
  struct Case {
    const char* section;
    const char* expected;
  } cases[] = {
      {"if(k>=n){break;}", "if(k>=n)break;\n"},
      {"if(k<=n) discard;", "if(k<=n)discard;\n"},
      {"if(a>b){continue;}else{x=1;}", "r11.x=sge(a,b)\nr11.y=slt(a,b)\nif(a>b)continue;\n"},
      {"if(a>b){x=1;x=2;}",
       "r11.x=sge(a,b)\nr11.y=slt(a,b)\nr10=(2)*r11.x\nr9=(x)*r11.y\nx=r10+r9\n"},
      {"a=b; c=d;", "a=b\nc=d\n"},
      {"if(a){x=1;}", "if(a)\n"},  // no comparison: left for the statement translator to refuse
  };
  for (const Case& c : cases) EXPECT_EQ(gather(c.section), c.expected) << c.section;
}

// A gathered text straight into the flattening: braces are put on first, compound assignments
// are not spelled out (that is the gatherer's step), and the text between if/else blocks keeps
// its place.
TEST(FlattenBranches, GatheredTextIsBracedAndFlattenedInPlace) {
  fxc_set_reserved_registers(false);
  const std::string blend_x_with_y =
      "r11.x=sge(a,b)\nr11.y=slt(a,b)\nr10=(y)*r11.x\nr9=(x)*r11.y\nx=r10+r9\n";
  struct Case {
    const char* gathered;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"a+=b;c=d;", "a+=b\nc=d\n"},
      {"c=d", "c=d\n"},  // the last statement runs to the end
      {"if(a>b)x=y;", blend_x_with_y},
      {"p=q;if(a>b){x=y;}s=t;", "p=q\n" + blend_x_with_y + "s=t\n"},
      {"if(a>b){x=y;}if(a>b){x=y;}", blend_x_with_y + blend_x_with_y},
      {"if(a>b)x=y;elsex=z;",
       "r11.x=sge(a,b)\nr11.y=slt(a,b)\nr10=(y)*r11.x\nr9=(z)*r11.y\nx=r10+r9\n"},
      {"if(a>b){foo;x=y;}", blend_x_with_y},  // a statement without '=' is dropped
      {"if(a>b){}", ""},                      // nothing assigned: no mask either
      {"if(a>b){}s=t;", "s=t\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(take(fxc_flatten_branches(c.gathered)), c.expected) << c.gathered;
}

TEST(GatherStatements, StopsBeforeTheNextHeader) {
  const char* text = "\n\t\ta += b;\n\t\tc=d;\n\t[DIFFUSE]\n\t\te=f;";
  int position = 0;
  EXPECT_EQ(take(fxc_gather_statements(text, &position)), "a=a+b\nc=d\n");
  EXPECT_EQ(std::string(text + position), "\n\t[DIFFUSE]\n\t\te=f;");
  // A statement that lacks its ';' takes the header into itself.
  position = 0;
  EXPECT_EQ(take(fxc_gather_statements("a=b\n[DIFFUSE]\nc=d;", &position)), "a=b[DIFFUSE]c=d\n");
}

TEST(GatherLines, MacroLinesAreJoinedAndFlattened) {
  const char* text = "\tdouble(x)\n\t{\n\t\ty = x + x;\n\t\ty;\n\t}\n[END]\n";
  int position = 0;
  EXPECT_EQ(take(fxc_gather_lines(text, &position)), "double(x){y=x+x\ny\n}\n");
  EXPECT_EQ(std::string(text + position), "[END]\n");
}
