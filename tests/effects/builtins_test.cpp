// Built-in functions of the effect language: their expansions for assembly and HLSL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effect_fixture.h"
#include "effects/internal/prepass.h"
#include "effects/internal/statements.h"
#include "effects/internal/symbols.h"

namespace {

using Lines = std::vector<std::string>;

// What one translation gives: the generated lines, and whether the context recorded a syntax or a
// modifier error. The two kinds are not told apart.
struct Result {
  Lines lines;
  bool error;
};

// x is the first declared variable (r0); a, b, c are c0 to c2, M is c3, trigo_mod c7 to
// trigo_cst4 c11.
Result run(ProgramForm form, const char* statement, bool pixel = false) {
  // Each call asks for its own context and lets go of it on return, so the register numbers
  // expected of one statement do not depend on the statements run before it.
  ContextPtr context = program_context(form, pixel);
  EffectCompileContext* c = context.get();
  // Pixel statements need names to refer to: two constants, and two textures bound to stages 0 and
  // 1. The stage slots live outside the context, which is why they are reset before returning.
  if (pixel) {
    fxc_add_pixel_constant(c, "sc1");
    fxc_add_pixel_constant(c, "sc2");
    fxc_add_texture(c, "tex");
    fxc_add_texture(c, "second");
    fxc_state_slots.textures[0] = c->texture_names[0];
    fxc_state_slots.textures[1] = c->texture_names[1];
  }
  int position = 0;
  // The gathered section is a malloc'd string that belongs to the caller; it is freed once the
  // translation has filled the list.
  char* section = fxc_gather_statements(statement, &position);
  EffectLineList list;
  fxc_translate_section(section, &list, c);
  std::free(section);
  // The lines are copied out before the list is cleared, so the result owns its strings.
  Result result{lines_of(list), c->syntax_error || c->modifier_error};
  fxc_clear_lines(&list);
  fxc_reset_state_values(&fxc_state_slots);
  return result;
}

// One statement with its expected translations. The model1 field is compared with whatever
// assembly form expect_cases is given, so it holds model 2 lines in the pixel test. An empty list
// means that no line is generated, not that the comparison is skipped.
struct Case {
  const char* statement;
  Lines model1;
  Lines hlsl;
};

// Translates each statement twice, as assembly and as HLSL, and expects both to be free of errors.
// A statement with no assembly lines must therefore still leave the error flags unset; refusals
// are tested through run directly.
void expect_cases(const std::vector<Case>& cases, ProgramForm assembly = FORM_MODEL1,
                  bool pixel = false) {
  for (const Case& c : cases) {
    Result a = run(assembly, c.statement, pixel);
    EXPECT_EQ(a.lines, c.model1) << c.statement;
    EXPECT_FALSE(a.error) << c.statement;
    Result h = run(FORM_HLSL, c.statement, pixel);
    EXPECT_EQ(h.lines, c.hlsl) << c.statement;
    EXPECT_FALSE(h.error) << c.statement;
  }
}

}  // namespace

TEST(Builtins, ArgumentKindsAndTheirTemporaries) {
  // In the assembly lines dp3 of a vector with itself is its squared length, rsq turns that into
  // 1/length, and rcp of this gives the length. For a = (3,4,0) the steps are 25, 0.2 and 5: norm
  // takes all three, inv stops at the second, and normalise multiplies the vector by it. An
  // argument that is an expression, such as a-b, is first worked out into a temporary, so the
  // following temporaries move up by one. A result with one component is spread over a bare
  // destination by a last move.
  expect_cases({
      {"x=normalise(a-b);",
       {"sub r1,c0,c1", "dp3 r2,r1,r1", "rsq r2,r2.w", "mul r0,r1,r2"},
       {"r1 = a - b;", "r0 = normalize( r1 );"}},
      {"x=norm(a);", {"dp3 r1,c0,c0", "rsq r1,r1.w", "rcp r0,r1.w"}, {"r0 = length( a );"}},
      {"x=inv(a);", {"dp3 r2,c0,c0", "rsq r0,r2.w"}, {"r0 = 1.0f / length(a.xyz);"}},
      {"x=rsq(a);", {"rsq r2,c0.w", "mov r0,r2"}, {"r2 = 1.0 / sqrt( a );", "r0 = r2;"}},
      {"x=rsqrt(a.y);", {"rsq r2,c0.y", "mov r0,r2"}, {"r2.x = 1.0 / sqrt( a.y );", "r0 = r2.x;"}},
      {"x=rcp(a.z);", {"rcp r0,c0.z"}, {"r0 = 1.0f / a.z;"}},
      {"x=equation(a,b);", {"dp3 r0,c0,-c1"}, {"r0 = -dot( a , b );"}},
      {"x=equation(a+b,c);",
       {"add r1,c0,c1", "dp3 r1,r1,-c2", "mov r0,r1"},
       {"r1 = a + b;", "r1 = -dot( r1 , c );", "r0 = r1;"}},
      {"x=plane(a,b);", {"mov r1,c0", "mov r1.w,c8.z", "dp4 r0,r1,c1"}, {"r0 = dot( a , b );"}},
      {"x=sge(a*b,c);",
       {"mul r0,c0,c1", "sge r0,r0,c2"},
       {"r0 = a * b;", "r0 = ( r0 >= c ) ? 1.0f : 0.0f;"}},
      {"x=slt(a,b);", {"slt r0,c0,c1"}, {"r0 = ( a < b ) ? 1.0f : 0.0f;"}},
      {"x=pow(a,b);", {}, {"r0 = pow( a , b );"}},
      {"x=max(a.xy,b);", {"max r0,c0.xy,c1"}, {"r0.xy = max( a.xy , b );", "r0 = r0.xy;"}},
      {"x=min(a,b);", {"min r0,c0,c1"}, {"r0 = min( a , b );"}},
      {"x=lerp(a,b,c);", {"lrp r0,c2,c0,c1"}, {"r0 = lerp( a , b , c);"}},
      {"x=mix_sat(a,b,c);", {"lrp_sat r0,c2,c0,c1"}, {"r0 = saturate( lerp( a , b , c) );"}},
      {"x=cmp(a,b,c);", {"cmp r0,c0,c1,c2"}, {"r0 = ( a >= 0.0f ) ? b : c;"}},
      {"x=mul_x2(a,b);", {"mul_x2 r0,c0,c1"}, {"r0 = 2.0 * a * b;"}},
      {"x=mul_sat(a,b);", {"mul_sat r0,c0,c1"}, {"r0 = clamp( a * b , 0.0f, 1.0f);"}},
      {"x=mul(a,b);", {"mul r0,c0,c1"}, {"r0 = a * b;"}},
      {"x=dot_sat(a,b);",
       {"dp3_sat r0,c0,c1"},
       {"r0.x = saturate( dot( a.xyz , b.xyz ) );", "r0 = r0.xxxx;"}},
      {"x=dot4(a,b);", {"dp4 r0,c0,c1"}, {"r0.x = dot( a.xyzw , b.xyzw );", "r0 = r0.xxxx;"}},
      {"x.y=dot(a,b.xyz);", {"dp3 r0.y,c0,c1.xyz"}, {"r0.y = dot( a.xyz , b.xyz );"}},
      {"x=dotbx2(a,b);",
       {"dp3_x2 r0,c0_bias,-c1_bias"},
       {"r1.xyz = a.xyz - float3( 0.5f, 0.5f, 0.5f);",
        "r2.xyz = b.xyz - float3( 0.5f, 0.5f, 0.5f);", "r0.x = dot( r1.xyz , r2.xyz );",
        "r0 = 4.0f * r0.xxxx;"}},
      {"x=frac(a);", {"frc r0,c0"}, {"r0 = frac( a );"}},
      {"x=abs(a);", {"max r0,c0,-c0"}, {"r0 = abs( a );"}},
      {"x=bx2(a);", {"mov r0,c0_bx2"}, {"r0 = 2.0 * (a - float4(0.5f,0.5f,0.5f,0.5f));"}},
      {"x.xy=bx2(a.xy);", {"mov r0.xy,c0.xy_bx2"}, {"r0.xy = 2.0 * (a.xy - float2(0.5f,0.5f));"}},
      {"x=log2(a);", {"log r0,c0"}, {"r0 = log2( a );"}},
      {"x=exp2(a.x);", {"exp r0,c0.x"}, {"r0.x = exp2( a.x );", "r0 = r0.x;"}},
      {"x=sqrt(a);", {}, {"r0 = sqrt( a );"}},
      {"x=lit(a);", {"lit r0,c0"}, {"r0 = a;;"}},
      {"x=tgt(a,b);",
       {"dp3 r0,c0,c1", "mad r0,r0,c1,c0"},
       {"r0.xyz = cross( a.xyz, b.xyz );", "r1.xyz = cross( float3(0.0,-a.z,-a.y), b.xyz );",
        "if ( length(r0.xyz) < length(r1.xyz) ) r0.xyz=r1.xyz;", "r0.w = 0.0;"}},
      {"x=clamp(a,b,c);", {}, {"r0 = clamp( a , b , c );"}},
      {"x=saturate(a.x);", {"mov r0,r0.x"}, {"r0.x = saturate( a.x );", "r0 = r0.x;"}},
      {"x=vec3(a.x,b.y,c.z);",
       {"mov r0,r0.xyz"},
       {"r0.xyz = float3( a.x, b.y, c.z );", "r0 = r0.xyz;"}},
      {"x=vec4(a.x,b.y,c.z,1);", {}, {"r0 = float4( a.x, b.y, c.z, 1 );"}},
      {"x=ValueToRGB(a);",
       {},
       {"r0.x = frac( 256.0f * a.x );", "r0.y = trunc( 256.0f * a.x) / 256.0f;",
        "r0.zw = float2(0.0f,0.0f);"}},
      {"x=RGBToValue(a);", {}, {"r0.x = (256.0f * a.g + a.r)/256.0f;", "r0 = r0.xxxx;"}},
  });
}

TEST(Builtins, LoopCounterIsHlslOnly) {
  // The counter a0 is an integer, hence the cast. The value goes into r0.x first and is then
  // spread over the whole of x.
  Result h = run(FORM_HLSL, "rep(2); x=iter(0); endrep;");
  EXPECT_EQ(h.lines, (Lines{"[loop] for (int a0=0;a0<2;a0++)", "{", "r0.x = (float) a0;",
                            "r0 = r0.x;", "}"}));
  Result a = run(FORM_MODEL1, "x=iter(0);");  // not a built-in here: a plain operand
  EXPECT_EQ(a.lines, (Lines{"mov r0,r1"}));
}

TEST(Builtins, FloorShapesBySelection) {
  // In the vertex shader models that have it, expp leaves the fraction of its source in the y
  // component, so source minus r2.y is the floor: 2.75 gives 0.75, then 2. The source is a scalar,
  // which makes one expp and add pair for each component. With a.x as the source one pair is
  // enough, and its result is copied to the other components.
  expect_cases({
      {"x=floor(a);",
       {"expp r2.y,c0.x", "add r0.x,-r2.y,c0.x", "expp r2.y,c0.y", "add r0.y,-r2.y,c0.y",
        "expp r2.y,c0.z", "add r0.z,-r2.y,c0.z", "expp r2.y,c0.w", "add r0.w,-r2.y,c0.w"},
       {"r0 = floor( a );"}},
      {"x.y=floor(a.x);", {"expp r2.y,c0.x", "add r0.y,-r2.y,c0.x"}, {"r0.y = floor( a.x );"}},
      {"x=floor(a.x);",
       {"expp r2.y,c0.x", "add r0.x,-r2.y,c0.x", "mov r0.yzw,r0.x"},
       {"r0.x = floor( a.x );", "r0 = r0.x;"}},
  });
  // A bare four-component source into a single component gives no assembly lines.
  EXPECT_EQ(run(FORM_MODEL1, "x.y=floor(a);").lines, Lines{});
}

TEST(Builtins, SeriesSequences) {
  // Odd powers of r2.x, shared by the three functions: for r2.x = 2 the lines give y = 4, z = 8, w
  // = 32 and last y = 128, that is the powers 2, 3, 5 and 7. The square in y may be overwritten
  // only by the last line, since the fifth and the seventh power both need it.
  Lines series = {"mul r2.y,r2.x,r2.x", "mul r2.z,r2.y,r2.x", "mul r2.w,r2.z,r2.y",
                  "mul r2.y,r2.w,r2.y"};
  Lines atan = {"mov r2.x,c0.x"};
  atan.insert(atan.end(), series.begin(), series.end());
  // Adds the powers 3, 5 and 7 to the argument, weighted by c11.x, c11.y and c11.z. The
  // intermediate sums stay in r2.x, and the last mad alone writes the destination.
  atan.insert(atan.end(), {"mad r2.x,c11.x,r2.z,r2.x", "mad r2.x,c11.y,r2.w,r2.x",
                           "mad r0.x,c11.z,r2.y,r2.x", "mov r0.yzw,r0.x"});
  EXPECT_EQ(run(FORM_MODEL1, "x=atan(a.x);").lines, atan);
  Lines acos = {"mov r2.x,c0.x"};
  acos.insert(acos.end(), series.begin(), series.end());
  // The sum is the arc sine series with its weights in c9; the arc cosine is the quarter turn in
  // c8.y minus that sum.
  acos.insert(acos.end(), {"mad r2.x,c9.x,r2.z,r2.x", "mad r2.x,c9.y,r2.w,r2.x",
                           "mad r2.x,c9.z,r2.y,r2.x", "add r0.y,c8.y,-r2.x"});
  EXPECT_EQ(run(FORM_MODEL1, "x.y=acos(a.x);").lines, acos);
  // The first four lines fold the angle into one period: shift by c7.x, scale by c7.y, take the
  // fraction with expp, then scale by c7.z and take the same shift off again. The power series
  // follows on the folded value.
  Lines tan = {"add r2.x,c0.x,c7.x", "mul r2.x,r2.x,c7.y", "expp r2.y,r2.x",
               "mad r2.x,r2.y,c7.z,-c7.x"};
  tan.insert(tan.end(), series.begin(), series.end());
  tan.insert(tan.end(),
             {"mad r2.x,c10.x,r2.z,r2.x", "mad r2.x,c10.y,r2.w,r2.x", "mad r0,c10.z,r2.y,r2.x"});
  // Checks the first line alone: the component chosen in the argument must reach the instruction
  // that reads it.
  EXPECT_EQ(run(FORM_MODEL1, "x.z=tan(a.y);").lines[0], "add r2.x,c0.y,c7.x");
  tan[0] = "add r2.x,c0.x,c7.x";
  Result t = run(FORM_MODEL1, "x.z=tan(a.x);");
  // The mask of the destination shows in the last instruction alone, as the steps before it work
  // in r2.
  tan.back() = "mad r0.z,c10.z,r2.y,r2.x";
  EXPECT_EQ(t.lines, tan);
}

TEST(Builtins, SineIntoABareDestinationEndsWithTheReplication) {
  Result a = run(FORM_MODEL1, "x=sin(a.x);");
  // After the fold r3.w holds the signed angle. The sge against c8.x and the two lines after it
  // build its absolute value: for -2 the comparison gives 0, its complement 1, and the mad 2*1+0 =
  // 2. An absolute value of c8.y or more is then mirrored to c8.w minus itself. The series runs on
  // this reduced angle in r3.y, and the sign, kept in r3.x as 1 or -1, is multiplied back at the
  // end.
  Lines expected = {"add r3.x,c0.x,c7.x",       "mul r3.x,r3.x,c7.y",       "expp r2.y,r3.x",
                    "mad r3.w,r2.y,c7.z,-c7.x", "sge r3.x,r3.w,c8.x",       "add r2.y,c8.z,-r3.x",
                    "mul r2.x,r3.w,r3.x",       "mad r2.x,-r3.w,r2.y,r2.x", "sge r2.y,r2.x,c8.y",
                    "add r2.z,c8.w,-r2.x",      "add r2.w,c8.z,-r2.y",      "mul r3.y,r2.x,r2.w",
                    "mad r3.y,r2.z,r2.y,r3.y",  "slt r3.z,r3.w,c8.x",       "add r3.x,r3.x,-r3.z",
                    "mul r2.x,r3.y,r3.y",       "mul r2.y,r2.x,r3.y",       "mul r2.z,r2.x,r2.y",
                    "mad r2.x,-r2.y,c9.x,r3.y", "mad r2.x,r2.z,c9.y,r2.x",  "mul r0.x,r3.x,r2.x",
                    "mov r0.yzw,r0.x"};
  EXPECT_EQ(a.lines, expected);
  Result cosine = run(FORM_MODEL1, "x.w=cos(a);");
  // The cosine differs from the sine in its starting shift, c7.w in place of c7.x, and a bare
  // argument is read through its x component.
  EXPECT_EQ(cosine.lines.front(), "add r3.x,c0.x,c7.w");
  // With a single destination component there is nothing to replicate, so the signed product is
  // the last line.
  EXPECT_EQ(cosine.lines.back(), "mul r0.w,r3.x,r2.x");
  EXPECT_EQ(run(FORM_HLSL, "x=sin(a.x);").lines, (Lines{"r0.x = sin( a.x );", "r0 = r0.x;"}));
}

TEST(Builtins, PixelProgramForms) {
  // Model 1: texld into the stage register, with the phase line before a dependent read.
  Result model1 = run(FORM_MODEL1, "x=sample(0,Tex0); y=sample(1,x);", true);
  EXPECT_EQ(model1.lines, (Lines{"texld r0,t0", "phase", "texld r1,r0"}));
  // Shader model 1.4 does not let texcrd write all four components, hence the rgb mask on a bare
  // destination.
  EXPECT_EQ(run(FORM_MODEL1, "x=coord(Tex1);", true).lines, (Lines{"texcrd r0.rgb,t1"}));
  // In model 2 texld names its sampler, so stage 1 can be read into r0, where model 1.4 ties the
  // stage to the number of the destination register. A sample with a component selection goes
  // through a temporary, since the selection is applied in a move of its own. sincos takes two
  // constant registers besides its source.
  expect_cases(
      {{"x=sample(1,Tex0);", {"texld r0,t0,s1"}, {"r0 = tex2D(s1, i.t0.xy);"}},
       {"x=sample.xy(0,Tex0.zw);", {"mov r0,r1.xy"}, {"r1 = tex2D(s0, i.t0.zw);", "r0 = r1.xy;"}},
       {"x=cos(Diffuse.x);",
        {"sincos r2.x,v0.x,c0,c1", "mov r0,r2.x"},
        {"r0.x = cos( i.v0.x );", "r0 = r0.x;"}}},
      FORM_MODEL2, true);
}

TEST(Builtins, InterpolationForms) {
  // The interpolate pair blends as a + c*(b-a): 2 and 10 with c = 0.25 give 2 + 0.25*8 = 4. The
  // interpolation pair takes both weights, a*c + b*d, with d as the fourth argument. Positions go
  // through the full matrix with w = 1 in the HLSL, while normals use the 3x3 part, or w = 0, so
  // that the translation of M does not move them. Comparing the two forms shows c8.z standing
  // where HLSL has 1.0f and c8.x where it has 0.0f.
  expect_cases({
      {"x=interpolate(a,b,c,M);",
       {"mov r1.xyz,c1", "sub r1.xyz,r1,c0", "mad r1.xyz,r1,c2,c0", "mov r1.w,c8.z",
        "m4x4 r0,r1,c3"},
       {"r1.xyz = b.xyz - a.xyz;", "r1.xyz = c.xyz * r1.xyz + a.xyz;", "r1.w = 1.0f;",
        "r0 = mul( r1 , M );"}},
      {"x=normal_interpolate(a,b,c,M);",
       {"mov r1.xyz,c1", "sub r1.xyz,r1,c0", "mad r1.xyz,r1,c2,c0", "m3x3 r0.xyz,r1,c3",
        "mov r0.w,c8.x"},
       {"r1.xyz = b.xyz - a.xyz;", "r1.xyz = r1.xyz * c.xyz + a.xyz;", "r1.w = 0.0f;",
        "r0 = mul( r1 , M);"}},
      {"x=interpolation(a,b,c,a,M);",
       {"mul r1,c0,c2", "mad r1,c1,c0,r1", "m4x4 r0,r1,c3"},
       {"r1.xyz = a.xyz * c.xyz;", "r1.xyz = b.xyz * a.xyz + r1.xyz;", "r1.w = 1.0f;",
        "r0 = mul( r1 ,  M );"}},
      {"x=normal_interpolation(a,b,c,a,M);",
       {"mul r1.xyz,c0,c2", "mad r1.xyz,c1,c0,r1", "m3x3 r0.xyz,r1,c3", "mov r0.w,c8.x"},
       {"r1.xyz = a.xyz * c.xyz;", "r1.xyz = b.xyz * a.xyz + r1.xyz;", "r1.w = 0.0f;",
        "r0 = mul( r1 , M );"}},
  });
}

TEST(Builtins, PrefixMatchingPitfalls) {
  // A name that begins with a keyword is taken for the built-in: mulFactor has no arguments.
  EXPECT_TRUE(run(FORM_MODEL1, "x=mulFactor;").error);
  // normal(...) is none of the norm forms and falls through to a plain operand.
  Result normal = run(FORM_MODEL1, "x=normal(a);");
  // Falling through raises no error flag, so a name that is close to a built-in but is not one
  // gives a plain move instead of a message.
  EXPECT_FALSE(normal.error);
  EXPECT_EQ(normal.lines, (Lines{"mov r0,r1"}));
  // A call with too few arguments is refused.
  EXPECT_TRUE(run(FORM_MODEL1, "x=lerp(a,b);").error);
  // A mask-kind argument wider than the destination is a modifier error.
  EXPECT_TRUE(run(FORM_MODEL1, "x.x=log2(a);").error);
}
