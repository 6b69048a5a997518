// Splitting of user functions and macros and their signatures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effect_fixture.h"
#include "effects/internal/functions.h"

// Feeds function and macro sections, already stripped of blanks, to the splitters and reads the
// resulting tables in the context. Vertex and pixel functions go into fixed arrays with a count,
// while macros go into a linked list. A call text such as third(x) is then looked up by the name
// before its bracket. Input that does not fit is reported through syntax_error in the context, not
// through a return value.
TEST(Signatures, TypesAndNamesOfFunctionHeaders) {
  struct Case {
    const char* section;
    const char* name;
    int return_type;
    int types[2];
    const char* parameters;
  } cases[] = {
      {"float4blend(float4a,float3b){r=a;r;};", "blend", 4, {4, 3}, "a,b"},
      {"vec3fix(iofloat2p){p;};", "fix", 3, {6, 0}, "p"},
      {"floatscale(floatk,vector2v){k;};", "scale", 1, {1, 2}, "k,v"},
      {"noop(){x;};", "noop", 4, {0, 0}, ""},
      {"vector2swap(iovec4a,vec2b){a;};", "swap", 2, {8, 2}, "a,b"},
  };
  // The type is glued to the name, so float4blend has to be cut into type 4 and name blend. A
  // header without a type, as in noop, returns 4, and an absent parameter has type 0. The io
  // prefix gives a parameter a code of its own: float2 would be 2, iofloat2 is 6.
  for (const Case& c : cases) {
    ContextPtr context = new_context();
    fxc_split_vertex_functions(context.get(), c.section);
    ASSERT_EQ(context->vertex_function_count, 1) << c.section;
    const EffectFunction& f = context->vertex_functions[0];
    EXPECT_STREQ(f.name, c.name) << c.section;
    EXPECT_EQ(f.return_type, c.return_type) << c.section;
    EXPECT_EQ(f.parameter_types[0], c.types[0]) << c.section;
    EXPECT_EQ(f.parameter_types[1], c.types[1]) << c.section;
    EXPECT_STREQ(f.parameter_names, c.parameters) << c.section;
  }
  // Only the start of the text has to be a type name; the x behind it is ignored.
  EXPECT_EQ(fxc_parse_type_name("iovector3x"), 9);
  EXPECT_EQ(fxc_parse_type_name("n"), 0);
}

TEST(FunctionSections, BlocksAppendAcrossPassesAndBodiesBecomeLines) {
  ContextPtr context = new_context();
  // The result is the position behind the last block, here the full length of the text.
  int end = fxc_split_vertex_functions(context.get(),
                                       "float4first(float4a){b=a*a\nb\n}\nfloatsecond(){1\n}\n");
  EXPECT_EQ(context->vertex_function_count, 2);
  EXPECT_STREQ(context->vertex_functions[0].body, "b=a*a\nb\n");
  EXPECT_STREQ(context->vertex_functions[1].name, "second");
  EXPECT_EQ(
      end, static_cast<int>(std::strlen("float4first(float4a){b=a*a\nb\n}\nfloatsecond(){1\n}\n")));
  // A second call adds to the table instead of starting over, so third lands at index 2 behind
  // first and second.
  fxc_split_vertex_functions(context.get(), "float3third(float3v){v\n}\n");
  EXPECT_EQ(context->vertex_function_count, 3);
  fxc_split_pixel_functions(context.get(), nullptr);
  fxc_split_pixel_functions(context.get(), "");
  EXPECT_EQ(context->pixel_function_count, 0);
  // The lookup needs the opening bracket: third(x) is found, the bare word third is not. Pixel
  // functions have a table of their own, so the same call misses there.
  EXPECT_EQ(fxc_find_vertex_function("third(x)", context.get()), 2);
  EXPECT_EQ(fxc_find_vertex_function("fourth(x)", context.get()), -1);
  EXPECT_EQ(fxc_find_vertex_function("third", context.get()), -1);
  EXPECT_EQ(fxc_find_pixel_function("third(x)", context.get()), -1);
}

TEST(FunctionSections, MoreFunctionsThanTheTableHoldsRefuseTheDescription) {
  ContextPtr context = new_context();
  std::string many;
  for (int i = 0; i < FXC_FUNCTION_TABLE_SIZE + 1; i++)
    many += "f" + std::to_string(i) + "(){1\n}\n";
  fxc_split_vertex_functions(context.get(), many.c_str());
  // The extra function is not stored: the count stops at the table size, and the flag is what
  // tells the caller that one was lost.
  EXPECT_EQ(context->vertex_function_count, FXC_FUNCTION_TABLE_SIZE);
  EXPECT_TRUE(context->syntax_error);
}

TEST(FunctionSections, OverlongBodyRefusesTheDescription) {
  ContextPtr context = new_context();
  // The x characters alone use up the full body length, leaving no room for the line feed and the
  // closing zero.
  std::string body = "f(){" + std::string(FXC_FUNCTION_BODY_LENGTH, 'x') + "\n}\n";
  fxc_split_vertex_functions(context.get(), body.c_str());
  EXPECT_TRUE(context->syntax_error);
}

TEST(Macros, NameParametersAndBodyAreKept) {
  ContextPtr context = new_context();
  fxc_split_function_blocks(context.get(), "twice(a){b=a+a\nb\n}\nhalf(x,y){x*y\n}\n");
  // Must hold before going on, as the lines below follow head and next without a null check.
  ASSERT_EQ(context->macros.count, 2);
  EffectFunctionNode* first = context->macros.head;
  EXPECT_STREQ(first->record.name, "twice");
  EXPECT_STREQ(first->record.parameter_names, "a");
  EXPECT_STREQ(first->record.body, "b=a+a\nb\n");
  EXPECT_STREQ(first->next->record.parameter_names, "x,y");
  // The result points into the list node itself, not to a copy. The whole name up to the bracket
  // has to match, so halfway(u) does not find half.
  EXPECT_EQ(fxc_find_macro("half(u,v)", context.get()), &first->next->record);
  EXPECT_EQ(fxc_find_macro("halfway(u)", context.get()), nullptr);
}
