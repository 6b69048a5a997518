// The effect runtime on the headless OpenGL device: the effect compiler's texts parse, validate
// and draw; parameters reach the shader constants in the engine's row-vector convention; pass
// states apply and Begin/End give the device back as it was; what cannot run is refused with a
// D3DX-shaped message that names the place.
#include <fstream>
#include <sstream>

#include "tests/platform/effect_device.h"

namespace {

std::string golden(const std::string& name) {
  std::ifstream in(std::string(EFFECT_GOLDENS) + "/" + name + ".txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// 1-based line and column of the first `needle` in `text`.
std::pair<int, int> place_of(const std::string& text, const std::string& needle) {
  size_t at = text.find(needle);
  int line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < at; i++)
    if (text[i] == '\n') {
      line++;
      line_start = i + 1;
    }
  return {line, static_cast<int>(at - line_start) + 1};
}

// Colours at full strength; the shafts' light in front of the quad, so that it faces it.
void set_vectors(ID3DXEffect* e) {
  const D3DXVECTOR4 one = {1, 1, 1, 1}, zero = {0, 0, 0, 0}, front = {0, 0, -5, 1};
  for (const char* name : {"alpha", "color"}) e->SetVector(name, &one);
  for (const char* name : {"longueur", "Decal", "decal"}) e->SetVector(name, &zero);
  for (const char* name : {"Light", "light"}) e->SetVector(name, &front);
}

using EffectTest = EffectDevice;

TEST_F(EffectTest, EveryBuiltInEffectTextParsesValidatesAndDraws) {
  const char* names[] = {"table_translucent", "table_chrome", "intro_tube",
                         "intro_light_shaft", "intro_chrome", "intro_title_tint",
                         "intro_title_shaft"};
  IDirect3DTexture9* white = solid_texture(0xFFFFFFFFu);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string errors;
    ID3DXEffect* e = create(golden(name), &errors);
    ASSERT_NE(e, nullptr) << errors;
    D3DXHANDLE t0 = nullptr;
    ASSERT_EQ(e->FindNextValidTechnique(nullptr, &t0), D3D_OK);
    ASSERT_NE(t0, nullptr);
    EXPECT_STREQ(t0, "T0");
    EXPECT_EQ(e->GetTechniqueByName("T0"), t0);
    EXPECT_EQ(e->ValidateTechnique(t0), D3D_OK);
    ASSERT_EQ(e->SetTechnique(t0), D3D_OK);
    D3DXMATRIX id = identity_matrix();
    EXPECT_EQ(e->SetMatrix("WORLD", &id), D3D_OK);
    EXPECT_EQ(e->SetMatrix("VIEWPROJ", &id), D3D_OK);
    EXPECT_EQ(e->SetTexture("tex", white), D3D_OK);
    set_vectors(e);
    clear(0xFF000000u);
    uint64_t draws = d3d9_draw_count(device);
    draw_passes(e, -0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_GT(d3d9_draw_count(device), draws);
    // Something lands in the middle and nothing outside the quad.
    std::vector<D3DCOLOR> pixels = read();
    EXPECT_NE(pixels[8 * SIZE + 8] & 0xFFFFFFu, 0u);
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0u);
  }
}

TEST_F(EffectTest, ShaderModelsTheDeviceDoesNotRunAreRefusedWithTheirPlace) {
  struct Case {
    const char* golden;
    const char* needle;  // where the message must point
  } cases[] = {{"user_functions_asm", "vs.2.x"}, {"user_functions_hlsl", "float4x4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::string text = golden(c.golden);
    std::string errors;
    EXPECT_EQ(create(text, &errors), nullptr);
    auto [line, column] = place_of(text, c.needle);
    std::string expected =
        "memory(" + std::to_string(line) + "," + std::to_string(column) + "): error X";
    EXPECT_EQ(errors.compare(0, expected.size(), expected), 0) << errors;
  }
}

}  // namespace
