// The compiler's effect texts handed to the platform's effect runtime on a null device, which
// assembles vs.1.1 and ps.1.4 as Direct3D's validator would: a subtracting increment assembles
// wherever its plain spelling does, and a shader the runtime refuses is reported at the
// description line of its pass or of its pixel program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "effect_fixture.h"
#include "effects/internal/compile.h"
#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3dx9.h"
#include "tests/support/test_device.h"

namespace {

std::string created_text;  // the effect text handed to the runtime last

HRESULT create_and_keep_text(IDirect3DDevice9* device, LPCVOID data, UINT length,
                             const D3DXMACRO* macros, ID3DXInclude* include, DWORD flags,
                             ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
  created_text.assign(static_cast<const char*>(data), length);
  return D3DXCreateEffect(device, data, length, macros, include, flags, pool, effect, errors);
}

class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    D3DPRESENT_PARAMETERS p = test_device_parameters(16, 16);
    ASSERT_NO_FATAL_FAILURE(test_device_open(D3D9_BACKEND_NULL, &p, &d3d, &device));
    fxc_imports.create_effect = create_and_keep_text;
  }
  void TearDown() override {
    fxc_reset_state();
    if (device) device->Release();
    if (d3d) d3d->Release();
    d3d9_hooks_reset();
  }

  // The compile's result: empty when the effect was made, else the first line of the failure.
  std::string compile(const std::string& description) {
    uint32_t flags = 0;
    ID3DXEffect* effect = nullptr;
    EffectCompileContext* context = nullptr;
    FxcEffectTarget target{device, &flags, &effect, &context, true, true, true, false};
    char* result = fxc_compile_effect(&target, description.c_str());
    std::string text = result ? result : "";
    std::free(result);
    if (effect) effect->Release();
    if (context) {
      fxc_free_context(context);
      std::free(context);
    }
    return text.substr(0, text.find('\n'));
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

const char* const kDefines =
    "[VERTEXFORMAT]\n\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tCONST half=0.5;\n"
    "\tCONST one=1.0,1.0,1.0,1.0;\n\tTEXTURE tex;\n"
    "[TECHNIQUE]\tAll cards\n";

// One pass whose position goes through `statement` on the way out.
std::string pass_with(const std::string& statement) {
  return std::string(kDefines) + "[PASS0]\n\t[POSITION]\n\t\ttPos=iPos*4WORLD;\n\t\t" + statement +
         "\n\t\toPos=tPos*4VIEWPROJ;\n";
}

// Each instruction of vs.1.1 reads one constant register at most: a -= must not gather two
// constants of its right side into one instruction that the plain spelling never writes.
TEST_F(Runtime, SubtractingIncrementsAssembleWhereThePlainSpellingDoes) {
  const struct {
    const char* compound;
    const char* plain;
  } cases[] = {
      {"tPos-=half-one;", "tPos=tPos-half+one;"},
      {"tPos-=half+one;", "tPos=tPos-half-one;"},
      {"tPos.xy-=half.xy-one.xy*iPos.xy;", "tPos.xy=tPos.xy-half.xy+one.xy*iPos.xy;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compound);
    ASSERT_EQ(compile(pass_with(c.plain)), "");
    const std::string plain_text = created_text;
    EXPECT_EQ(compile(pass_with(c.compound)), "");
    EXPECT_EQ(created_text, plain_text);
  }
}

// The 0-based number of the first line of a text that holds needle, or -1.
int line_holding(const std::string& text, const std::string& needle) {
  int number = 0;
  for (size_t at = 0; at <= text.size(); number++) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.substr(at, end - at).find(needle) != std::string::npos) return number;
    at = end + 1;
  }
  return -1;
}

// Two passes, the second with a pixel program; `vertex` and `pixel` are their statements that
// the runtime is to refuse.
std::string two_passes(const std::string& vertex, const std::string& pixel) {
  return std::string(kDefines) +
         "[PASS0]\n\t[POSITION]\n\t\ttPos=iPos*4WORLD;\n\t\toPos=tPos*4VIEWPROJ;\n"
         "\t[RENDER_STATE]\n\t\tCull\tCcw\n"
         "[PASS1]\n\t[POSITION]\n\t\ttPos=iPos*4WORLD;\n\t\t" +
         vertex +
         "\n\t\toPos=tPos*4VIEWPROJ;\n\t[MAPPING0]\n\t\toTexture0=iTexture0;\n"
         "\t[SHADER]\n\t\tt=sample(0,Tex0);\n\t\t" +
         pixel + "\n\t[RENDER_STATE]\n\t\tTexture[0]\ttex\n";
}

TEST_F(Runtime, RefusedShadersAreReportedAtTheLineOfTheirPassOrPixelProgram) {
  const std::string vertex_fault = "tPos=half+one;", pixel_fault = "Out=Tex0;";
  const struct {
    std::string description;
    const char* line;  // the description line the failure is to name
  } cases[] = {
      {two_passes(vertex_fault, "Out=t;"), "[PASS1]"},
      {two_passes("tPos=tPos+one;", pixel_fault), "[SHADER]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ASSERT_GE(line_holding(c.description, c.line), 0);
    EXPECT_EQ(compile(c.description), "Error in line (owner script) : " +
                                          std::to_string(line_holding(c.description, c.line)))
        << created_text;
  }
  // Both statements are faults on their own: without them the passes assemble.
  EXPECT_EQ(compile(two_passes("tPos=tPos+one;", "Out=t;")), "");
}

}  // namespace
