// The compile entry with a recording effect factory: goldens of the built-in descriptions,
// technique choice, failure messages and the mapping of compiler lines to description lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effect_fixture.h"
#include "effects/internal/compile.h"
#include "effects/internal/prepass.h"

namespace {

// Read in binary so that line ends reach the comparison unchanged. A file that cannot be opened
// gives an empty string, which is why the tests assert that a golden is not empty before comparing
// with it.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string data_path(const std::string& name) {
  return std::string(EFFECTS_TEST_DATA) + "/" + name;
}

// An error buffer holding text. The terminating NUL is part of the bytes and is counted in the
// size, so the pointer can be read as a C string. There is no reference count: Release deletes the
// object, so it must come from new and be released once.
struct FakeBuffer : ID3DXBuffer {
  std::string bytes;
  explicit FakeBuffer(std::string text) : bytes(std::move(text)) { bytes.push_back('\0'); }
  LPVOID GetBufferPointer() override { return bytes.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes.size()); }
  ULONG Release() override {
    delete this;
    return 0;
  }
};

// An effect with the single technique T0, which accepts each call and remembers the technique set
// last. AddRef does not count, so the first Release deletes the object whatever was added before.
struct FakeEffect : ID3DXEffect {
  std::string selected;
  D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
    return std::strcmp(name, "T0") == 0 ? "T0" : nullptr;
  }
  // A handle is a string pointer, and the ones given out here are the literal "T0", so it can be
  // stored as text. A null handle is stored as an empty string.
  HRESULT SetTechnique(D3DXHANDLE technique) override {
    selected = technique ? technique : "";
    return S_OK;
  }
  // Offers T0 whatever handle the search starts from, so a caller looking for a valid technique
  // finds one at once.
  HRESULT FindNextValidTechnique(D3DXHANDLE, D3DXHANDLE* next) override {
    *next = "T0";
    return S_OK;
  }
  HRESULT ValidateTechnique(D3DXHANDLE) override { return S_OK; }
  HRESULT Begin(UINT* passes, DWORD) override {
    *passes = 1;
    return S_OK;
  }
  HRESULT BeginPass(UINT) override { return S_OK; }
  HRESULT CommitChanges() override { return S_OK; }
  HRESULT EndPass() override { return S_OK; }
  HRESULT End() override { return S_OK; }
  HRESULT SetMatrix(D3DXHANDLE, const D3DXMATRIX*) override { return S_OK; }
  HRESULT SetVector(D3DXHANDLE, const D3DXVECTOR4*) override { return S_OK; }
  HRESULT SetFloat(D3DXHANDLE, FLOAT) override { return S_OK; }
  HRESULT SetTexture(D3DXHANDLE, IDirect3DBaseTexture9*) override { return S_OK; }
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    delete this;
    return 0;
  }
};

// What the recording factory received, and what it answers.
struct Factory {
  // Counts failed creations too; a value of 0 shows that the translation stopped before reaching
  // the factory.
  int calls = 0;
  // Exactly the bytes passed by length, without relying on a terminator.
  std::string text;
  DWORD flags = 0;
  std::string error;  // a non-empty error makes the creation fail
  // When false, a failing creation hands back a null error buffer, a failure without any text.
  bool error_buffer = true;
  // Makes the creation report success and yet return no effect.
  bool null_effect = false;
};
// Global because the creation hook is a plain function without a parameter for test data. The
// fixture resets it before each test, and tests that compile several times reset it in between.
Factory factory;

// Records the text and flags before deciding the outcome, so a test can look at the text of a
// refused effect as well. On failure the effect pointer is left untouched, on success the errors
// pointer.
HRESULT record_creation(IDirect3DDevice9*, LPCVOID data, UINT length, const D3DXMACRO*,
                        ID3DXInclude*, DWORD flags, ID3DXEffectPool*, ID3DXEffect** effect,
                        ID3DXBuffer** errors) {
  factory.calls++;
  factory.text.assign(static_cast<const char*>(data), length);
  factory.flags = flags;
  if (!factory.error.empty()) {
    *errors = factory.error_buffer ? new FakeBuffer(factory.error) : nullptr;
    return E_FAIL;
  }
  *effect = factory.null_effect ? nullptr : new FakeEffect;
  return S_OK;
}

// A render buffer's effect fields.
struct Buffer {
  uint32_t flags = 0;
  ID3DXEffect* effect = nullptr;
  EffectCompileContext* context = nullptr;
  // The four flags are the device's capabilities: multitexture, dot3, pixel shaders 1.4 and pixel
  // shaders 2.0. A plain Buffer is a device with none of them.
  FxcEffectTarget target{nullptr, &flags, &effect, &context, false, false, false, false};
  // The context is released in two steps: fxc_free_context for what it holds, then std::free for
  // the block itself. Both members can still be null when a compile has failed or was not called.
  ~Buffer() {
    if (effect) effect->Release();
    if (context) {
      fxc_free_context(context);
      std::free(context);
    }
  }
  // An empty result means success; a null message and an empty one look the same here.
  std::string compile(const std::string& description) {
    return take(fxc_compile_effect(&target, description.c_str()));
  }
  // Drops the effect and the flags but keeps the context, which makes the next translation start
  // from whatever the previous one left there.
  std::string recompile(const std::string& description) {
    if (effect) effect->Release();
    effect = nullptr;
    flags = 0;
    return take(fxc_recompile_effect(&target, description.c_str()));
  }
  // Takes over the malloc'd message: copies it and frees it, with null read as no message.
  static std::string take(char* result) {
    std::string text = result ? result : "";
    std::free(result);
    return text;
  }
};

class Compile : public ::testing::Test {
 protected:
  // TearDown resets the compiler's state, so the hook is installed again before each test,
  // together with an empty record.
  void SetUp() override {
    factory = Factory{};
    fxc_imports.create_effect = record_creation;
  }
  void TearDown() override { fxc_reset_state(); }
};

// Each name serves twice, to look up the description and as the file name of its golden, so a name
// added here needs a golden file too.
const char* const builtin_descriptions[] = {"table_translucent", "table_chrome", "intro_tube",
                                            "intro_light_shaft", "intro_chrome", "intro_title_tint",
                                            "intro_title_shaft"};

}  // namespace

TEST_F(Compile, BuiltinDescriptionsGiveTheirGoldenTextOnEveryDevice) {
  for (const char* name : builtin_descriptions) {
    std::string description = builtin_description(name);
    std::string golden = read_file(data_path(std::string("goldens/") + name + ".txt"));
    // Guards against a lookup or a read that gave nothing, as two empty texts would compare equal.
    ASSERT_FALSE(description.empty()) << name;
    ASSERT_FALSE(golden.empty()) << name;
    // Runs with no capability and with all four; the same golden must come out of both.
    for (bool caps : {false, true}) {
      Buffer buffer;
      buffer.target.cap_multitexture = buffer.target.cap_dot3 = caps;
      buffer.target.cap_ps14 = buffer.target.cap_ps20 = caps;
      EXPECT_EQ(buffer.compile(description), "") << name;
      EXPECT_EQ(factory.text, golden) << name;
      EXPECT_EQ(factory.flags, D3DXSHADER_PREFER_FLOW_CONTROL) << name;
      EXPECT_EQ(buffer.flags, FXC_OWN_EFFECT_FLAG) << name;
      ASSERT_NE(buffer.effect, nullptr);
      // The cast holds because record_creation is the factory in use and makes no other kind of
      // effect.
      EXPECT_EQ(static_cast<FakeEffect*>(buffer.effect)->selected, "T0");
    }
  }
}

TEST_F(Compile, ABufferIsCompiledOnce) {
  std::string description = builtin_description("intro_tube");
  Buffer buffer;
  EXPECT_EQ(buffer.compile(description), "");
  ID3DXEffect* first = buffer.effect;
  // Clearing the flag shows that the second call sets it again from the effect already there: the
  // call count stays 1 and the pointer is the same.
  buffer.flags = 0;
  EXPECT_EQ(buffer.compile(description), "");
  EXPECT_EQ(factory.calls, 1);
  EXPECT_EQ(buffer.effect, first);
  EXPECT_EQ(buffer.flags, FXC_OWN_EFFECT_FLAG);

  Buffer failed;
  // A failure is reported once. The first call returns the message and leaves the flag clear; the
  // second returns nothing and sets the flag, although there is still no effect.
  EXPECT_NE(failed.compile("[TECHNIQUE] x\n[POSITION] y;\n"), "");
  EXPECT_EQ(failed.flags, 0u);
  EXPECT_EQ(failed.compile("[TECHNIQUE] x\n[POSITION] y;\n"), "");
  EXPECT_EQ(failed.flags, FXC_OWN_EFFECT_FLAG);
  EXPECT_EQ(failed.effect, nullptr);
}

// A buffer translated again in the context it keeps gives what a new buffer gives, whatever that
// context held before: a larger effect, a failed translation, a failed creation, other devices.
TEST_F(Compile, ARecompileGivesWhatAFreshBufferGives) {
  // A description, and the error the factory answers with; an empty error lets the creation
  // succeed.
  struct Case {
    std::string description;
    const char* creation_error;
  };
  std::vector<Case> cases;
  for (const char* name : builtin_descriptions) cases.push_back({builtin_description(name), ""});
  cases.push_back({"[TECHNIQUE] x\n[POSITION]\n\tx=iPos;\n\tbad;\n", ""});
  cases.push_back({"[TECHNIQUE] x\n[POSITION] oPos=iPos;\n[RENDER_STATE] Cull Diagonal\n", ""});
  cases.push_back({"[TECHNIQUE] x\n[PASS0]\n[POSITION] oPos=iPos;\n[SHADER]\n\tOut=Diffuse;\n",
                   "memory(3,1): error X5000: bad"});
  cases.push_back({"[TECHNIQUE] MODEL3NOFLOW\n[POSITION] oPos=iPos;\n", ""});
  cases.push_back(
      {"[TECHNIQUE] x\n[PASS0]\n[POSITION] oPos=iPos;\n[PASS2]\n[POSITION] oPos=iPos;\n", ""});
  // The one buffer that lives through all rounds, while each round compares it with a fresh one.
  Buffer kept;
  int round = 0;
  // The second run goes backwards, so that a case follows a different predecessor in the kept
  // context.
  for (bool reversed : {false, true}) {
    if (reversed) std::reverse(cases.begin(), cases.end());
    for (const Case& c : cases) {
      // Every third round runs without capabilities. The 12 cases make rounds 0 to 23, so the
      // first case runs without them in round 0 and, being last in the reversed run, with them in
      // round 23.
      bool caps = (round++ % 3) != 0;
      factory = Factory{};
      factory.error = c.creation_error;
      Buffer fresh;
      fresh.target.cap_multitexture = fresh.target.cap_dot3 = caps;
      fresh.target.cap_ps14 = fresh.target.cap_ps20 = caps;
      std::string expected = fresh.compile(c.description);
      std::string expected_text = factory.text;

      // Reset again between the two compiles: a translation that fails before the factory must
      // show an empty text, not the one the fresh buffer has just recorded.
      factory = Factory{};
      factory.error = c.creation_error;
      kept.target.cap_multitexture = kept.target.cap_dot3 = caps;
      kept.target.cap_ps14 = kept.target.cap_ps20 = caps;
      EXPECT_EQ(kept.recompile(c.description), expected) << c.description;
      EXPECT_EQ(factory.text, expected_text) << c.description;
      EXPECT_EQ(kept.flags, fresh.flags) << c.description;
      // Reading the context is valid for the failing cases too, since a failed compile leaves its
      // context in place.
      EXPECT_EQ(kept.context->selected_technique, fresh.context->selected_technique);
      EXPECT_EQ(kept.context->pass_count, fresh.context->pass_count);
      EXPECT_EQ(kept.context->error_line, fresh.context->error_line);
    }
  }
  factory = Factory{};
}

TEST_F(Compile, TechniqueChoiceByCapability) {
  // The keywords under test go on the first technique; the second has none, so index 1 means that
  // the first was refused.
  const char* description =
      "[TECHNIQUE] %s\n[POSITION] oPos=iPos;\n[TECHNIQUE] fallback\n[POSITION] oPos=iNorm;\n";
  struct Case {
    const char* keywords;
    bool multitexture, dot3, ps14, ps20;
    // Index of the technique expected. The rows pair a device lacking just what the keywords ask
    // for with one that has it: SHADERS is refused with everything but pixel shaders 1.4 and taken
    // with that alone, and DOT3 MULTITEXTURE needs both.
    int chosen;
  } cases[] = {
      {"MODEL2X", false, false, false, false, 1},
      {"MODEL2X", false, false, false, true, 0},
      {"SHADERS", true, true, false, true, 1},
      {"SHADERS", false, false, true, false, 0},
      {"MULTITEXTURE", false, true, true, true, 1},
      {"MULTITEXTURE", true, false, false, false, 0},
      {"DOT3", true, false, true, true, 1},
      {"DOT3", false, true, false, false, 0},
      {"DOT3 MULTITEXTURE", true, false, false, false, 1},
      {"All cards", false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    char text[256];
    std::snprintf(text, sizeof text, description, c.keywords);
    Buffer buffer;
    buffer.target = {nullptr,        &buffer.flags, &buffer.effect, &buffer.context,
                     c.multitexture, c.dot3,        c.ps14,         c.ps20};
    EXPECT_EQ(buffer.compile(text), "") << c.keywords;
    EXPECT_EQ(buffer.context->selected_technique, c.chosen) << c.keywords;
    // The model2x mark belongs to the chosen technique: it stays 0 when a MODEL2X technique was
    // passed over for the fallback.
    EXPECT_EQ(buffer.context->model2x, c.chosen == 0 && std::strstr(c.keywords, "MODEL2X") ? 1 : 0);
  }
}

TEST_F(Compile, ModelThreeAnywhereMakesTheWholeEffectHlsl) {
  Buffer buffer;
  EXPECT_EQ(buffer.compile("[TECHNIQUE] MODEL3NOFLOW\n[POSITION] oPos=iPos;\n[TECHNIQUE] plain\n"
                           "[POSITION] oPos=iPos;\n"),
            "");
  // This device has no capabilities, so the MODEL3NOFLOW technique is passed over and the plain
  // one chosen, yet its mention alone has switched the output to HLSL.
  EXPECT_EQ(buffer.context->selected_technique, 1);
  EXPECT_TRUE(buffer.context->hlsl);
  // The reserved mask register lies at r31 for this HLSL output; the assembly output uses r11, as
  // ReservedRegistersAreChosenForEachDescription checks.
  EXPECT_STREQ(fxc_mask_register, "r31");
  // The flow control preference, set for the other descriptions, is left off here.
  EXPECT_EQ(factory.flags, 0u);
  EXPECT_NE(factory.text.find("VS_OUTPUT0 RenderPassVS0(VS_INPUT i)"), std::string::npos);
  EXPECT_NE(factory.text.find("VertexShader = compile vs_3_0 RenderPassVS0();"), std::string::npos);
  EXPECT_EQ(factory.text.find("PixelShader"), std::string::npos);  // no [SHADER] in the pass

  Buffer lower;  // the pre-scan reads only "[TECHNIQUE]" as written
  EXPECT_EQ(lower.compile("[technique] MODEL3NOFLOW\n[POSITION] oPos=iPos;\n[TECHNIQUE] plain\n"
                          "[POSITION] oPos=iPos;\n"),
            "");
  EXPECT_EQ(lower.context->selected_technique, 1);
  // The lower-case heading still counts as a technique, hence index 1 above, but does not turn
  // HLSL on.
  EXPECT_FALSE(lower.context->hlsl);
  EXPECT_EQ(factory.flags, D3DXSHADER_PREFER_FLOW_CONTROL);
}

TEST_F(Compile, PassCountsOfTechniques) {
  Buffer gap;
  EXPECT_EQ(gap.compile(
                "[TECHNIQUE] x\n[PASS0]\n[POSITION] oPos=iPos;\n[PASS2]\n[POSITION] oPos=iPos;\n"),
            "");
  // The count is the highest pass number plus one: passes 0 and 2 make three, with pass 1 as a gap
  // that is still written out.
  EXPECT_EQ(gap.context->pass_count, 3);
  std::string text = factory.text;
  size_t pass1 = text.find("PASS P1");
  ASSERT_NE(pass1, std::string::npos);
  // The text of the gap alone, from its heading up to the next pass. It must hold a vertex program
  // frame but neither the transformation nor a cull state.
  std::string frame = text.substr(pass1, text.find("PASS P2") - pass1);
  EXPECT_EQ(frame.find("m4x4"), std::string::npos);
  EXPECT_NE(frame.find("vs.1.1"), std::string::npos);
  EXPECT_EQ(frame.find("CullMode"), std::string::npos);

  Buffer second;
  // Without pixel shaders 2.0 the two-pass technique is refused, and the count must be that of the
  // one-pass technique chosen instead.
  second.target.cap_ps20 = false;
  EXPECT_EQ(
      second.compile(
          "[TECHNIQUE] MODEL2X\n[PASS0]\n[POSITION] oPos=iPos;\n[PASS1]\n[POSITION] oPos=iPos;\n"
          "[TECHNIQUE] y\n[PASS0]\n[POSITION] oPos=iPos;\n"),
      "");
  EXPECT_EQ(second.context->selected_technique, 1);
  EXPECT_EQ(second.context->pass_count, 1);
}

TEST_F(Compile, TranslationFailuresNameTheDescriptionLine) {
  struct Case {
    const char* description;
    const char* message;
  } cases[] = {
      {"[TECHNIQUE] x\n[POSITION]\n\tx=iPos;\n\tbad;\n", "Syntax error in line : 3 : \"bad\""},
      {"[TECHNIQUE] x\n[POSITION]\n\ty=iPos;\n\tx = x +\n\n  iPos.x;\n",
       "Syntax error on modifiers in line : 3 : \"x=x+iPos.x\""},
      {"[TECHNIQUE] x\n[POSITION]\n\tx=iPos;\n\tx.x += iPos;\n",
       "Syntax error on modifiers in line : 3 : \"x.x=x.x+iPos\""},
      // A -= is found through its spelled-out form, whose terms have their signs turned.
      {"[TECHNIQUE] x\n[POSITION]\n\tx=iPos;\n\tx.x -= iPos - x;\n",
       "Syntax error on modifiers in line : 3 : \"x.x=x.x-iPos+x\""},
      // A render-state section names its own line and word.
      {"[TECHNIQUE] x\n[POSITION] oPos=iPos;\n[RENDER_STATE] Cull Diagonal\n",
       "Syntax error in line : 2 : \"Error: RS:'DIAGONAL'\""},
      {"[TECHNIQUE] x\n[POSITION] oPos=iPos;\n[RENDER_STATE]\n\tZBuffer True\n"
       "\tTexture[0] missing\n",
       "Syntax error in line : 4 : \"Error: RS:'missing'\""},
      // A failing statement is still the one reported when both fail.
      {"[TECHNIQUE] x\n[RENDER_STATE] Cull Diagonal\n[POSITION]\n\tx=iPos;\n\tbad;\n",
       "Syntax error in line : 4 : \"bad\""},
      {"[DEFINES] TEXTURE tex;\n",
       "Syntax error in line : -1 : \"no technique the device can run\""},
      {"[TECHNIQUE] MODEL2X\n[POSITION] oPos=iPos;\n",
       "Syntax error in line : -1 : \"no technique the device can run\""},
  };
  for (const Case& c : cases) {
    Buffer buffer;
    EXPECT_EQ(buffer.compile(c.description), c.message) << c.description;
    // The factory must not have been called: a description that fails to translate is not handed
    // on.
    EXPECT_EQ(factory.calls, 0) << c.description;
    EXPECT_EQ(buffer.flags, 0u);
  }
  Buffer states;
  states.compile("[TECHNIQUE] x\n[POSITION] oPos=iPos;\n[RENDER_STATE] Cull Diagonal\n");
  // The wording in the context lacks the line number, which is added when the message is put
  // together.
  EXPECT_STREQ(states.context->render_state_error_text, "Error: RS:'DIAGONAL'");
}

// The flattening's reserved registers follow each description: a shader model 3 description
// translated first leaves nothing behind for a later assembly one.
TEST_F(Compile, ReservedRegistersAreChosenForEachDescription) {
  const std::string branch = "[POSITION]\n\tx=iPos;\n\tif(x.x>x.y){x=iPos.y;}\n\toPos=x;\n";
  Buffer model3;
  // The result is ignored on purpose, as only the state this translation leaves behind matters for
  // the next one.
  model3.compile("[TECHNIQUE] MODEL3\n" + branch);
  Buffer assembly;
  ASSERT_EQ(assembly.compile("[TECHNIQUE] x\n" + branch), "");
  // The branch makes the flattening use its reserved registers, so the text shows which set was
  // chosen: r11 for assembly, and no trace of r31.
  EXPECT_NE(factory.text.find("r11"), std::string::npos) << factory.text;
  EXPECT_EQ(factory.text.find("r31"), std::string::npos) << factory.text;
}

namespace {

// The 0-based number of the first line at or after a line that holds a text, or -1.
int line_holding(const std::string& text, const std::string& needle, int first = 0) {
  std::vector<std::string> lines = trimmed_lines(text);
  // A start of -1, the answer of an earlier search that found nothing, becomes a huge index here,
  // so the loop does not run and the result is -1 again.
  for (size_t i = static_cast<size_t>(first); i < lines.size(); i++) {
    if (lines[i].find(needle) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

TEST_F(Compile, CreationFailureListsMessageAndNumberedText) {
  std::string description =
      "[TECHNIQUE] x\n[PASS0]\n[POSITION] oPos=iPos;\n[SHADER]\n\tOut=Diffuse;\n";
  // A first, successful compile supplies the generated text, from which the line to complain about
  // is worked out; the number is not written down here, so a change of layout does not break the
  // test.
  Buffer made;
  ASSERT_EQ(made.compile(description), "");
  // The compiler counts lines from 1; the line is the pixel program's, which is [SHADER]'s.
  const std::string line = std::to_string(line_holding(factory.text, "ps.1.4") + 1);
  factory.error = "memory(" + line + ",1): error X5000: bad\nsecond line";
  Buffer buffer;
  std::string result = buffer.compile(description);
  // The 3 is the line of [SHADER] counted from 0. The message follows with its line ends turned
  // into CR LF and a blank line after it.
  std::string expected_head = "Error in line (owner script) : 3\nmemory(" + line +
                              ",1): error X5000: bad\r\nsecond line\r\n\n";
  EXPECT_EQ(result.substr(0, expected_head.size()), expected_head);
  EXPECT_NE(result.find("\n0001\t\r\n0002\tTECHNIQUE T0\r\n0003\t{\r\n"), std::string::npos)
      << result;
  EXPECT_EQ(buffer.flags, 0u);
  // The failed creation keeps the context but does not set the flag.
  EXPECT_NE(buffer.context, nullptr);

  factory.error_buffer = false;  // a failure without an error buffer
  Buffer silent;
  // Without a message there is no line to map, so the number is -1 and the message part is empty.
  // The 35 characters are exactly this head.
  EXPECT_EQ(silent.compile(description).substr(0, 35), "Error in line (owner script) : -1\n\n");

  factory = Factory{};
  factory.null_effect = true;
  Buffer empty;
  // Success without an effect is a failure of its own, reported by this one word without a line or
  // a listing.
  EXPECT_EQ(empty.compile(description), "ERROR");
  EXPECT_EQ(empty.flags, 0u);
}

namespace {

// The lines of a text from the first line holding begin up to the next one holding end, with
// leading blanks removed.
std::vector<std::string> lines_between(const std::string& text, const std::string& begin,
                                       const std::string& end) {
  std::vector<std::string> all = trimmed_lines(text), out;
  bool inside = false;
  for (const std::string& line : all) {
    // The line holding begin is part of the result and the one holding end is not. When end does
    // not follow, the result runs to the end of the text.
    if (!inside && line.find(begin) != std::string::npos)
      inside = true;
    else if (inside && line.find(end) != std::string::npos)
      break;
    if (inside) out.push_back(line);
  }
  return out;
}

// Compares whole lines, so a line that merely contains the text is not counted.
size_t count_of(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// The two-pass description with user functions and macros, as written (a MODEL2X technique,
// shader assembly) or asking for shader model 3 (HLSL).
std::string user_functions_description(bool hlsl) {
  std::string description = read_file(data_path("descriptions/user_functions.fx"));
  const std::string model2 = "[TECHNIQUE]\tMODEL2X";
  size_t technique = description.find(model2);
  if (hlsl && technique != std::string::npos)
    description.replace(technique, model2.size(), "[TECHNIQUE]\tMODEL3");
  // Without the expected heading the result is empty, so the tests stop at their check for it
  // instead of taking an assembly text for HLSL.
  return technique == std::string::npos ? std::string() : description;
}

}  // namespace

TEST_F(Compile, UserFunctionsAndMacrosInTwoPassesInAssemblyAndHlsl) {
  std::string description = user_functions_description(false);
  std::string model3 = user_functions_description(true);
  ASSERT_FALSE(description.empty());
  std::string assembly, hlsl;
  // The text member says where to keep the generated text for the checks after the loop, which
  // look into both outputs.
  struct Case {
    const std::string* description;
    const char* golden;
    bool hlsl;
    std::string* text;
  } cases[] = {{&description, "goldens/user_functions_asm.txt", false, &assembly},
               {&model3, "goldens/user_functions_hlsl.txt", true, &hlsl}};
  for (const Case& c : cases) {
    std::string golden = read_file(data_path(c.golden));
    ASSERT_FALSE(golden.empty()) << c.golden;
    Buffer buffer;  // a device with every capability up to pixel shaders 2.0
    buffer.target.cap_multitexture = buffer.target.cap_dot3 = true;
    buffer.target.cap_ps14 = buffer.target.cap_ps20 = true;
    EXPECT_EQ(buffer.compile(*c.description), "") << c.golden;
    EXPECT_EQ(factory.text, golden) << c.golden;
    EXPECT_EQ(buffer.flags, FXC_OWN_EFFECT_FLAG) << c.golden;
    EXPECT_EQ(buffer.context->hlsl, c.hlsl ? 1 : 0);
    // Expected for both descriptions: the MODEL3 technique sets the model2x mark as well.
    EXPECT_EQ(buffer.context->model2x, 1);
    EXPECT_EQ(buffer.context->pass_count, 2);
    *c.text = factory.text;
  }

  // What the goldens pin, spelled out. A routine reads its parameters from the registers its
  // calls filled, even where a macro parameter of the program has the same name (n) ...
  std::vector<std::string> pass0 = lines_between(assembly, "PASS P0", "PASS P1");
  // The call copies its argument into r3, and the dp3 of the routine reads r3 and r4, not the
  // register of the program's own n.
  EXPECT_EQ(count_of(pass0, "mov r3.xyz,r1.xyz"), 1u);
  EXPECT_EQ(count_of(pass0, "dp3 r5,r3,r4"), 1u);
  // ... and every call of a function in one program fills the same registers.
  std::vector<std::string> pass1 = lines_between(assembly, "PASS P1", "PixelShader");
  // Two calls, each with a move into r3. They are added up because the register each one copies
  // from may be r1 or r0.
  EXPECT_EQ(count_of(pass1, "mov r3.xyz,r1.xyz") + count_of(pass1, "mov r3.xyz,r0.xyz"), 2u);
  EXPECT_EQ(count_of(pass1, "mov r6.xyzw,r2.x") + count_of(pass1, "mov r6.xyzw,r7.x"), 2u);
  // The body of each routine appears once in the program, however often it is called.
  EXPECT_EQ(count_of(pass1, "label l0"), 1u);
  EXPECT_EQ(count_of(pass1, "label l1"), 1u);
  // In HLSL a function is defined once, in the pass that brings it, and later passes call it.
  std::vector<std::string> functions = trimmed_lines(hlsl);
  EXPECT_EQ(count_of(functions, "float facing(float3 n,float3 l)"), 1u);
  EXPECT_EQ(count_of(functions, "r3.x = facing(r0,r1);"), 1u);
}

// A macro is written out where it is called, so one that calls itself, directly or through
// another, is refused instead of expanding until the stack runs out. Macros nested sixteen deep
// still compile.
TEST_F(Compile, MacrosThatCallThemselvesAreRefused) {
  // Builds m0 to m15, each one calling the one before, so a call of m15 nests sixteen macros. The
  // text starts with the [MACROS] heading because it replaces that heading in the description.
  std::string chain = "[MACROS]\n\tm0(v)\n\t{\n\t\tw=v*half;\n\t\tw\n\t};\n";
  for (int i = 1; i < 16; i++)
    chain += "\tm" + std::to_string(i) + "(v)\n\t{\n\t\tw=m" + std::to_string(i - 1) +
             "(v);\n\t\tw\n\t};\n";
  using Edits = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Edits edits;  // each first text of the description replaced by its second
    bool refused;
  } cases[] = {
      {"calls itself", {{"h=m*half;", "h=average(m,half);"}}, true},
      {"calls another that calls it",
       {{"m=a+b;", "m=envmap(a);"}, {"e=half+half*n;", "e=average(n,half);"}},
       true},
      {"sixteen deep", {{"[MACROS]\n", chain}, {"oTexture0=envmap(", "oTexture0=m15("}}, false},
  };
  for (bool hlsl : {false, true}) {
    for (const Case& c : cases) {
      // Taken anew for each case, since the edits change it in place.
      std::string description = user_functions_description(hlsl);
      for (const auto& [from, to] : c.edits) {
        size_t at = description.find(from);
        // An edit whose text is no longer in the description must stop the test, as the case would
        // otherwise compile the unedited macros.
        ASSERT_NE(at, std::string::npos) << c.what << ": " << from;
        description.replace(at, from.size(), to);
      }
      Buffer buffer;
      buffer.target.cap_multitexture = buffer.target.cap_dot3 = true;
      buffer.target.cap_ps14 = buffer.target.cap_ps20 = true;
      std::string message = buffer.compile(description);
      // For a refusal just the start of the message is compared, which leaves the line number and
      // the quoted statement open.
      if (c.refused)
        EXPECT_EQ(message.rfind("Syntax error in line : ", 0), 0u) << c.what << ": " << message;
      else
        EXPECT_EQ(message, "") << c.what;
    }
  }
}

TEST_F(Compile, HlslCompilerLinesMapToTheDescriptionLineOfTheirFunctionOrPass) {
  std::string description = user_functions_description(true);
  // The golden stands in for the generated text, so the line to report can be found before
  // compiling. The later comparison with factory.text makes sure that the numbers fit the text
  // really produced.
  std::string text = read_file(data_path("goldens/user_functions_hlsl.txt"));
  ASSERT_FALSE(description.empty());
  struct Case {
    const char* effect_line;  // the generated line the compiler complains about
    const char* message;
    const char* description_line;
    const char* then_line;  // when set, the first line holding it from description_line on
  } cases[] = {
      // A vertex function and the vertex main function of pass 0, the same in pass 1.
      {"r1.x = dot(n,l);", "error X3004: undeclared identifier", "float facing(", nullptr},
      {"o.v0 = tint * r2.x;", "error X3004: undeclared identifier", "[PASS0]", nullptr},
      {"r0 = c * s;", "error X3004: undeclared identifier", "float4 glow(", nullptr},
      {"o.v1 = glow(tint,r3);", "error X3004: undeclared identifier", "[PASS1]", nullptr},
      // A pixel function and the pixel main function of pass 1.
      {"r0 = a * b;", "error X3004: undeclared identifier", "float4 modulate(", nullptr},
      {"r0 = modulate(r1,i.v0);", "error X3004: undeclared identifier", "[SHADER]", nullptr},
      // A subscript error names what it found, searched for from the line of the pass on.
      {"o.v1 = glow(tint,r3);", "error X3018: invalid subscript 'tNorm'", "[PASS1]",
       "tNorm=iNorm*3WORLD"},
  };
  for (const Case& c : cases) {
    // The compiler counts lines from 1.
    int reported = line_holding(text, c.effect_line) + 1;
    // A search without a match gives -1, hence 0 after the step to counting from 1.
    ASSERT_GT(reported, 0) << c.effect_line;
    char message[256];
    std::snprintf(message, sizeof message, "memory(%d,5): %s", reported, c.message);
    factory = Factory{};
    factory.error = message;
    Buffer buffer;
    buffer.target.cap_ps20 = true;
    std::string result = buffer.compile(description);
    int expected = line_holding(description, c.description_line);
    // Starts from the line of the pass, so that an equal text in an earlier pass is not taken.
    if (c.then_line) expected = line_holding(description, c.then_line, expected);
    ASSERT_EQ(factory.text, text) << result;
    // Only the first line of the result is compared; the compiler message and the listing come
    // after it.
    EXPECT_EQ(result.substr(0, result.find('\n')),
              "Error in line (owner script) : " + std::to_string(expected))
        << c.effect_line;
  }
}

TEST(ErrorLines, NumberedListing) {
  std::string text;
  // Enough lines to go past four digits: numbers are padded to four, as in 0999, and 10000 is
  // written in full with five.
  for (int i = 1; i <= 10000; i++) text += "l\n";
  char* listing = fxc_number_lines(text.c_str(), true);
  std::string out = listing;
  std::free(listing);
  EXPECT_EQ(out.substr(0, 16), "0001\tl\r\n0002\tl\r\n");
  EXPECT_NE(out.find("\r\n0999\tl\r\n1000\tl\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n10000\tl\r\n"), std::string::npos);
  char* plain = fxc_number_lines("a\nb", false);
  // Without numbers the line ends are still turned into CR LF, and a last line without one gets it
  // too.
  EXPECT_STREQ(plain, "a\r\nb\r\n");
  std::free(plain);
}

TEST(ErrorLines, ScriptLineSearches) {
  const char* description =
      "[POSITION]\n\tx += y;   # grow\n\n\tz = long\n\n\n\t  + tail;\n[PASS1]\n[SHADER]\n";
  // The translator's spelled-out form x=x+y must lead back to the line where it was written as x
  // += y, with blanks and a comment around it.
  EXPECT_EQ(fxc_find_script_line("x=x+y", description), 1);
  EXPECT_EQ(fxc_find_script_line("z=long+tail", description), 3);
  EXPECT_EQ(fxc_find_script_line("nowhere", description), -1);
  EXPECT_EQ(fxc_find_script_line_after("[SHADER]", description, 2), 8);
  EXPECT_EQ(fxc_find_script_line_after("x", description, 2), -1);
  // The search ignores case.
  EXPECT_EQ(fxc_find_line_in_pass("[shader]", description, 0), 8);
  EXPECT_EQ(fxc_find_line_in_pass("[SHADER]", description, 1), -1);
  EXPECT_EQ(fxc_parse_error_line("name(12,5): error"), 12);
  EXPECT_EQ(fxc_parse_error_line("no line here, sorry"), -1);
  // The number is taken from the parenthesis after the file name; here a comma comes before it,
  // and the text is not read as an error position.
  EXPECT_EQ(fxc_parse_error_line("a, b(3,4)"), -1);
  char compact[64] = "unchanged";
  fxc_normalize_increment("A=A-B*C", compact, sizeof compact);
  EXPECT_STREQ(compact, "A-=B*C");
  // B=C is not an increment of A here, so nothing is written and the buffer keeps the result of
  // the call before.
  fxc_normalize_increment("A=B-C", compact, sizeof compact);
  EXPECT_STREQ(compact, "A-=B*C");
  EXPECT_EQ(fxc_count_lines(""), 0);
  // A last line without a line end counts as a line, while an empty text has none.
  EXPECT_EQ(fxc_count_lines("a\nb"), 2);
  // Offset 3 lies just behind the opening brace at 2. The matching brace is at 4, and the result
  // is the position after it, so the second closing brace at 8 is not reached.
  EXPECT_EQ(fxc_find_block_end("a\n{\n}\nb\n}\n", 3), 5);
}
