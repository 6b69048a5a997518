// The composition renderer: each operation kind drawn into a small picture gives the coverage and
// colours it should (structural checks where FreeType draws), a composite scales with the target,
// and positions and sizes far outside the target stay within it.
#include "imaging/internal/comp_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comp_fixtures.h"
#include "imaging/internal/comp_render_internal.h"
#include "imaging/internal/comp_text.h"

namespace {

using Rgba = std::vector<uint8_t>;

struct ScriptDeleter {
  void operator()(CompositionScript* script) const { comp_free_script(script); }
};
using ScriptPtr = std::unique_ptr<CompositionScript, ScriptDeleter>;

ScriptPtr new_script() {
  return ScriptPtr(static_cast<CompositionScript*>(std::calloc(1, sizeof(CompositionScript))));
}

CompositionBitmap& add_bitmap(CompositionScript* script, const char16_t* name, int w, int h,
                              const std::function<Rgba(int, int)>& colour_of) {
  CompositionBitmap& bitmap = script->bitmaps[script->bitmap_count++];
  comp_wide_copy(bitmap.name, COMP_ENTRY_NAME_UNITS, name);
  bitmap.width = w;
  bitmap.height = h;
  bitmap.pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      std::memcpy(bitmap.pixels + (y * w + x) * 4, colour_of(x, y).data(), 4);
  }
  return bitmap;
}

CompositionOp& add_op(CompositionScript* script, int32_t code, const char16_t* name = u"",
                      int32_t x = 0, int32_t y = 0) {
  CompositionOp& op = script->ops[script->op_count++];
  op.code = code;
  comp_wide_copy(op.name, COMP_OP_NAME_UNITS, name);
  op.x = x;
  op.y = y;
  return op;
}

CompositionOp& add_text(CompositionScript* script, int32_t code, const char16_t* font, int32_t x,
                        int32_t y, const std::u16string& text) {
  CompositionOp& op = add_op(script, code, font, x, y);
  op.text = static_cast<char16_t*>(std::calloc(COMP_TEXT_UNITS, sizeof(char16_t)));
  comp_wide_copy(op.text, COMP_TEXT_UNITS, text.c_str());
  return op;
}

// A uniform background of one grey covering the whole target.
void add_background(CompositionScript* script, uint8_t grey) {
  add_bitmap(script, u"background", 1, 1, [=](int, int) { return Rgba{grey, grey, grey, 255}; });
  add_op(script, COMP_OP_MOSAIC, u"background");
}

struct Picture {
  std::unique_ptr<uint8_t, decltype(&std::free)> pixels{nullptr, &std::free};
  int width = 0, height = 0;
  const uint8_t* at(int x, int y) const { return pixels.get() + (size_t(y) * width + x) * 4; }
  Rgba rgb(int x, int y) const { return Rgba(at(x, y), at(x, y) + 3); }
};

Picture render(const CompositionScript* script, int width, int height) {
  comp_set_target_size(width, height);
  Picture picture;
  picture.pixels.reset(comp_render(script));
  picture.width = width;
  picture.height = height;
  return picture;
}

// The target size a test sets is put back by img_reset_state, which follows every test.
class CompRender : public ::testing::Test {};

TEST_F(CompRender, TargetSizeSetsTheFourScales) {
  comp_set_target_size(1920, 1536);
  EXPECT_FLOAT_EQ(comp_scale_x, 1.5f);
  EXPECT_FLOAT_EQ(comp_scale_y, 1.5f);
  EXPECT_FLOAT_EQ(comp_scale_x640, 3.0f);
  EXPECT_FLOAT_EQ(comp_scale_y480, 3.2f);
  comp_set_target_size(0, 100000);
  EXPECT_EQ(comp_target_width, 1);
  EXPECT_EQ(comp_target_height, COMP_MAX_TARGET_SIDE);
}

TEST_F(CompRender, BitmapCoversItsOwnRectangleAtTheReferenceSize) {
  ScriptPtr script = new_script();
  add_bitmap(script.get(), u"b", 20, 10, [](int x, int y) {
    return Rgba{200, uint8_t(x), uint8_t(y), 255};
  });
  add_bitmap(script.get(), u"half", 2, 2, [](int, int) { return Rgba{200, 200, 200, 128}; });
  add_op(script.get(), COMP_OP_BITMAP, u"b", 100, 50);
  add_op(script.get(), COMP_OP_BITMAP, u"half", 10, 10);
  add_op(script.get(), COMP_OP_BITMAP, u"unknown", 0, 0);
  Picture picture = render(script.get(), 1280, 1024);
  for (int y = 40; y < 70; ++y) {
    for (int x = 90; x < 130; ++x) {
      const bool inside = x >= 100 && x < 120 && y >= 50 && y < 60;
      EXPECT_EQ(picture.rgb(x, y),
                inside ? (Rgba{200, uint8_t(x - 100), uint8_t(y - 50)}) : (Rgba{0, 0, 0}))
          << x << "," << y;
    }
  }
  // Blended by the bitmap's alpha over black: 128 / 255 of 200.
  EXPECT_EQ(picture.rgb(11, 11), (Rgba{100, 100, 100}));
  EXPECT_EQ(picture.rgb(12, 12), (Rgba{0, 0, 0}));
}

TEST_F(CompRender, BitmapFramesOnlyForOneOutlinePassAndShadowsDarkenBelowRight) {
  for (int passes : {1, 2}) {
    SCOPED_TRACE(passes);
    ScriptPtr script = new_script();
    add_background(script.get(), 100);
    CompositionBitmap& b = add_bitmap(script.get(), u"b", 40, 40, [](int, int) {
      return Rgba{0, 0, 0, 255};
    });
    b.outline_passes = passes;
    b.shadow_on = 1;
    b.shadow_dx = 10;  // the shadow box lies 30 pixels right and below
    b.shadow_dy = 10;
    add_op(script.get(), COMP_OP_BITMAP, u"b", 100, 100);
    Picture picture = render(script.get(), 1280, 1024);
    const Rgba frame = passes == 1 ? Rgba{255, 255, 255} : Rgba{100, 100, 100};
    for (int i = 99; i <= 140; ++i) {
      EXPECT_EQ(picture.rgb(i, 99), frame) << i;
      EXPECT_EQ(picture.rgb(99, i), frame) << i;
    }
    for (int i = 99; i < 130; ++i) {  // above and left of the shadow
      EXPECT_EQ(picture.rgb(140, i), frame) << i;
      EXPECT_EQ(picture.rgb(i, 140), frame) << i;
    }
    EXPECT_EQ(picture.rgb(141, 120), (Rgba{100, 100, 100}));
    EXPECT_EQ(picture.rgb(120, 120), (Rgba{0, 0, 0}));
    // The 40 x 40 shadow box from (130, 130) with margin 6: halved inside, untouched on its edge.
    EXPECT_EQ(picture.rgb(150, 150), (Rgba{50, 50, 50}));
    EXPECT_EQ(picture.rgb(169, 150), (Rgba{100, 100, 100}));
    const uint8_t* band = picture.at(166, 150);
    EXPECT_GT(band[0], 50);
    EXPECT_LT(band[0], 100);
  }
}

TEST_F(CompRender, MosaicRepeatsAtTheScaledBitmapSize) {
  ScriptPtr script = new_script();
  add_bitmap(script.get(), u"tile", 64, 64, [](int x, int y) {
    return Rgba{uint8_t(x), uint8_t(y), 7, 255};
  });
  add_op(script.get(), COMP_OP_MOSAIC, u"tile", 0, 0);
  Picture picture = render(script.get(), 1920, 1536);
  for (int i : {0, 1, 2, 3, 95, 96, 97, 500, 1535}) {
    EXPECT_EQ(picture.at(i, 0)[0], uint8_t(int(i / 1.5) % 64)) << i;
    EXPECT_EQ(picture.at(0, i)[1], uint8_t(int(i / 1.5) % 64)) << i;
  }
  for (int i = 0; i + 96 < 1920; i += 37) EXPECT_EQ(picture.rgb(i, 5), picture.rgb(i + 96, 5));

  // An offset shifts the tiling, also a negative one.
  script->ops[0].x = -10;
  Picture shifted = render(script.get(), 1280, 1024);
  EXPECT_EQ(shifted.at(0, 0)[0], 54);
  EXPECT_EQ(shifted.at(10, 0)[0], 0);
}

TEST_F(CompRender, StretchCoversTheTargetAndStaysInTheBitmap) {
  ScriptPtr script = new_script();
  add_bitmap(script.get(), u"s", 4, 4, [](int x, int y) {
    return Rgba{uint8_t(10 * x), uint8_t(10 * y), 1, 255};
  });
  add_op(script.get(), COMP_OP_ETIRER, u"s", 0, 0);
  Picture picture = render(script.get(), 8, 8);
  // Steps of 3 / 8 per column and row: 0 0 0 1 1 1 2 2.
  const int expected[8] = {0, 0, 0, 1, 1, 1, 2, 2};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(picture.at(i, 0)[0], 10 * expected[i]) << i;
    EXPECT_EQ(picture.at(0, i)[1], 10 * expected[i]) << i;
  }
  script->ops[0].x = 1000;  // beyond the bitmap: its last column
  script->ops[0].y = -1000;
  Picture offset = render(script.get(), 8, 8);
  EXPECT_EQ(offset.rgb(0, 7), (Rgba{30, 0, 1}));
}

TEST_F(CompRender, FeatheredBitmapIsExactInsideAndFadesToItsBorder) {
  ScriptPtr script = new_script();
  add_background(script.get(), 0);
  add_bitmap(script.get(), u"f", 100, 60, [](int, int) { return Rgba{250, 200, 100, 255}; });
  add_op(script.get(), COMP_OP_FBITMAP, u"f", 10, 20);
  Picture picture = render(script.get(), 1280, 1024);
  // Feather of sqrt(100^2 + 60^2) / 10 = 11 pixels.
  EXPECT_EQ(picture.rgb(10 + 50, 20 + 30), (Rgba{250, 200, 100}));
  EXPECT_EQ(picture.rgb(10 + 12, 20 + 12), (Rgba{250, 200, 100}));
  EXPECT_EQ(picture.rgb(10, 20 + 30), (Rgba{0, 0, 0}));  // the edge itself keeps the target
  int previous = -1;
  for (int c = 0; c <= 11; ++c) {  // rising across the band
    const int red = picture.at(10 + c, 20 + 30)[0];
    EXPECT_GE(red, previous) << c;
    previous = red;
  }
  EXPECT_GT(previous, 200);
  EXPECT_EQ(picture.rgb(9, 50), (Rgba{0, 0, 0}));
  EXPECT_EQ(picture.rgb(110, 50), (Rgba{0, 0, 0}));
}

TEST_F(CompRender, SoftBoxIsFullInsideItsMarginAndCastsAHalvedShadow) {
  ScriptPtr script = new_script();
  add_background(script.get(), 200);
  CompositionOp& box = add_op(script.get(), COMP_OP_CARREDEGRADE, u"", 100, 100);
  box.w = 200;
  box.h = 100;
  box.r = 0, box.g = 0, box.b = 255;
  Picture picture = render(script.get(), 1280, 1024);
  EXPECT_EQ(picture.rgb(100, 150), (Rgba{200, 200, 200}));  // the box's edge: unchanged
  EXPECT_EQ(picture.rgb(124, 150), (Rgba{0, 0, 255}));      // margin 24 inside: full colour
  EXPECT_EQ(picture.rgb(200, 124), (Rgba{0, 0, 255}));
  const uint8_t* band = picture.at(112, 150);
  EXPECT_GT(band[0], 0);
  EXPECT_LT(band[0], 200);
  // The shadow box at +16 lies under the coloured box but for its band, which darkens.
  const uint8_t* shadow_band = picture.at(305, 150);
  EXPECT_GT(shadow_band[0], 100);
  EXPECT_LT(shadow_band[0], 200);
  EXPECT_EQ(picture.rgb(320, 150), (Rgba{200, 200, 200}));
}

TEST_F(CompRender, ShadowBoxHalvesInsideItsMarginAndLeavesItsEdge) {
  std::vector<uint8_t> pixels(64 * 64 * 4, 200);
  const CompTarget target = {pixels.data(), 64, 64};
  comp_draw_box_shadow(target, 10, 10, 40, 30, 8);
  auto red = [&](int x, int y) { return pixels[(y * 64 + x) * 4]; };
  EXPECT_EQ(red(30, 25), 100);
  EXPECT_EQ(red(18, 18), 100);
  EXPECT_EQ(red(10, 25), 200);
  EXPECT_EQ(red(49, 25), 200);
  EXPECT_GT(red(13, 25), 100);
  EXPECT_LT(red(13, 25), 200);
  EXPECT_EQ(red(9, 25), 200);
  EXPECT_EQ(red(30, 40), 200);
  EXPECT_EQ(pixels[(25 * 64 + 30) * 4 + 3], 200);  // alpha is left alone
}

TEST_F(CompRender, RippleOfZeroAmplitudeChangesNothingAndShadingFollowsTheSlope) {
  ScriptPtr script = new_script();
  add_bitmap(script.get(), u"noise", 13, 7, [](int x, int y) {
    return Rgba{uint8_t(x * 19 + y * 7), uint8_t(x * 3 + y * 31), uint8_t(x ^ y), 255};
  });
  add_op(script.get(), COMP_OP_MOSAIC, u"noise");
  Picture plain = render(script.get(), 160, 120);
  CompositionOp& ripple = add_op(script.get(), COMP_OP_ONDE);
  ripple.param1 = 0;
  ripple.param2 = 6;
  Picture flat = render(script.get(), 160, 120);
  EXPECT_EQ(0, std::memcmp(plain.pixels.get(), flat.pixels.get(), 160 * 120 * 4));

  ripple.param1 = 40;
  Picture moved = render(script.get(), 160, 120);
  EXPECT_NE(0, std::memcmp(plain.pixels.get(), moved.pixels.get(), 160 * 120 * 4));
  EXPECT_EQ(moved.rgb(80, 60), plain.rgb(80, 60));  // no slope at the centre

  // Light along the x axis: a pixel where the height rises to the right is brightened, the
  // pixels of the other slope keep their colour (the shade truncates to 1 or 0 there).
  ripple.code = COMP_OP_ONDEOMBREE;
  ripple.x = 4096;
  ripple.y = 0;
  Picture shaded = render(script.get(), 160, 120);
  int brighter = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(shaded.at(x, y)[k] >= moved.at(x, y)[k] || shaded.at(x, y)[k] == 0);
        brighter += shaded.at(x, y)[k] > moved.at(x, y)[k];
      }
    }
  }
  EXPECT_GT(brighter, 0);
}

TEST_F(CompRender, EmbossDoublesUnderTheLightAndDarkensBeyondItsRadius) {
  ScriptPtr script = new_script();
  add_background(script.get(), 100);
  CompositionOp& emboss = add_op(script.get(), COMP_OP_EMBOSS, u"", 100, 100);
  emboss.param2 = 50;  // with zero weights every pixel reads the light at its own place
  Picture picture = render(script.get(), 1280, 1024);
  EXPECT_EQ(picture.rgb(100, 100), (Rgba{200, 200, 200}));
  EXPECT_EQ(picture.rgb(100, 130), (Rgba{94, 94, 94}));  // 120 / 255 of twice 100
  EXPECT_EQ(picture.rgb(300, 300), (Rgba{0, 0, 0}));

  emboss.param2 = 0;  // no radius: no light anywhere, and no division by zero
  Picture dark = render(script.get(), 64, 64);
  EXPECT_EQ(dark.rgb(10, 10), (Rgba{0, 0, 0}));
}

class CompRenderText : public CompRender {
 protected:
  void SetUp() override {
    script.reset(comp_read_script(
        folder
            .write_script(u"FONTES {\n"
                          u" plain {\n FICHIER=\"sans.ttf\"\n SIZE=40\n OUTLINE=0\n }\n"
                          u" shaded {\n FICHIER=\"sans.ttf\"\n SIZE=40\n OMBRAGE=(8,8)\n"
                          u" DEGRADE=(255,0,0)/(0,0,255)\n }\n"
                          u"}\nEND")
            .c_str()));
    ASSERT_TRUE(script);
    ASSERT_EQ(script->font_count, 2);
    ASSERT_NE(script->fonts[0].face, nullptr);
  }

  // The bounding box of the pixels that differ from `grey`.
  struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  };
  static Box changed(const Picture& picture, uint8_t grey) {
    Box box;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (picture.rgb(x, y) != Rgba{grey, grey, grey}) {
          box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
          box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
        }
      }
    }
    return box;
  }

  fixtures::CompFolder folder{"comp_render_text"};
  ScriptPtr script;
};

TEST_F(CompRenderText, AnOutlineZeroFontStillDarkensUnderItsGlyphs) {
  add_background(script.get(), 200);
  add_text(script.get(), COMP_OP_TEXTE, u"plain", 100, 100, u"HI");
  Picture picture = render(script.get(), 1280, 1024);
  const Box box = changed(picture, 200);
  ASSERT_GE(box.x1, 0);
  // Drawn at half the font's size from (98, 98) on: about 20 pixels high.
  EXPECT_GE(box.x0, 98);
  EXPECT_GE(box.y0, 98);
  EXPECT_LT(box.y1, 100 + 30);
  EXPECT_GT(box.y1 - box.y0, 10);
  // No DEGRADE: the fill is black over a halved target, so every changed pixel is darker.
  int darkest = 255;
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) {
      EXPECT_LE(picture.at(x, y)[0], 200);
      darkest = std::min<int>(darkest, picture.at(x, y)[0]);
    }
  }
  EXPECT_LT(darkest, 20);
}

TEST_F(CompRenderText, GradientRunsTopToBottomAndTheShadowFallsBelowRight) {
  add_background(script.get(), 0);
  add_text(script.get(), COMP_OP_TEXTE, u"shaded", 200, 200, u"I");
  Picture picture = render(script.get(), 1280, 1024);
  // The glyph's column of strongest fill: red at its top rows, blue at its bottom rows.
  int top_y = -1, bottom_y = -1, column = -1, best = 0;
  for (int x = 195; x < 240; ++x) {
    int first = -1, last = -1, count = 0;
    for (int y = 195; y < 240; ++y) {
      const uint8_t* p = picture.at(x, y);
      if (p[0] + p[2] > 200) {
        if (first < 0) first = y;
        last = y, ++count;
      }
    }
    if (count > best) best = count, column = x, top_y = first, bottom_y = last;
  }
  ASSERT_GE(column, 0);
  ASSERT_GT(bottom_y - top_y, 8);
  // The gradient ends at the bottom colour: below it the colour holds, never wrapping round.
  int previous_red = 256;
  for (int y = top_y + 1; y < bottom_y; ++y) {
    const uint8_t* p = picture.at(column, y);
    EXPECT_LE(p[0], previous_red) << y;
    EXPECT_GT(int(p[0]) + p[2], 200) << y;
    previous_red = p[0];
  }
  EXPECT_GT(picture.at(column, top_y + 1)[0], picture.at(column, bottom_y - 1)[0] + 50);
  EXPECT_EQ(picture.rgb(column, bottom_y - 1), (Rgba{0, 0, 255}));
  // The shadow is offset by 8 x 2 pixels at this size; on black it stays black, so draw it on
  // grey and look for darkened pixels right of and below the glyph.
  ScriptPtr grey_script = std::move(script);
  script.reset(comp_read_script(
      folder
          .write_script(
              u"FONTES {\n shaded {\n FICHIER=\"sans.ttf\"\n SIZE=40\n OMBRAGE=(8,8)\n }\n}\nEND")
          .c_str()));
  add_background(script.get(), 200);
  add_text(script.get(), COMP_OP_TEXTE, u"shaded", 200, 200, u"I");
  Picture shadowed = render(script.get(), 1280, 1024);
  const Box box = changed(shadowed, 200);
  EXPECT_GE(box.x1, column + 14);
  EXPECT_GE(box.y1, bottom_y + 14);
}

TEST_F(CompRenderText, CentredTextIsCentredOnItsPositionAndUnknownFontsDrawNothing) {
  add_background(script.get(), 200);
  add_text(script.get(), COMP_OP_CTEXTE, u"plain", 640, 300, u"Centred text");
  add_text(script.get(), COMP_OP_TEXTE, u"missing", 10, 10, u"never");
  for (int width : {1280, 640}) {
    SCOPED_TRACE(width);
    Picture picture = render(script.get(), width, width * 4 / 5);
    const Box box = changed(picture, 200);
    ASSERT_GE(box.x1, 0);
    EXPECT_NEAR((box.x0 + box.x1) / 2.0, width / 2.0, 4.0);
    EXPECT_GT(box.y0, 20);
  }
}

TEST_F(CompRender, ACompositeScalesWithTheTarget) {
  ScriptPtr script = new_script();
  add_background(script.get(), 50);
  add_bitmap(script.get(), u"b", 40, 20, [](int, int) { return Rgba{255, 0, 0, 255}; });
  add_op(script.get(), COMP_OP_BITMAP, u"b", 100, 60);
  CompositionOp& box = add_op(script.get(), COMP_OP_CARREDEGRADE, u"", 400, 400);
  box.w = 400, box.h = 200, box.g = 255;
  const Picture full = render(script.get(), 1280, 1024);
  const Picture half = render(script.get(), 640, 512);
  EXPECT_EQ(full.rgb(100, 60), (Rgba{255, 0, 0}));
  EXPECT_EQ(full.rgb(139, 79), (Rgba{255, 0, 0}));
  EXPECT_EQ(full.rgb(140, 79), (Rgba{50, 50, 50}));
  EXPECT_EQ(half.rgb(50, 30), (Rgba{255, 0, 0}));
  EXPECT_EQ(half.rgb(69, 39), (Rgba{255, 0, 0}));
  EXPECT_EQ(half.rgb(70, 39), (Rgba{50, 50, 50}));
  EXPECT_EQ(full.rgb(600, 500), (Rgba{0, 255, 0}));
  EXPECT_EQ(half.rgb(300, 250), (Rgba{0, 255, 0}));
  // The box's margin scales too: full colour 24 pixels inside at full size, 12 at half size.
  EXPECT_EQ(full.rgb(424, 500), (Rgba{0, 255, 0}));
  EXPECT_EQ(half.rgb(212, 250), (Rgba{0, 255, 0}));
  EXPECT_NE(half.rgb(205, 250), (Rgba{0, 255, 0}));
}

// Pixels of `picture` that are not the background grey, except those `may_change` allows.
int changed_pixels(const Picture& picture, uint8_t grey,
                   const std::function<bool(int, int)>& may_change) {
  int changed = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (may_change(x, y)) continue;
      const uint8_t* p = picture.at(x, y);
      changed += p[0] != grey || p[1] != grey || p[2] != grey;
    }
  }
  return changed;
}

// A 30 x 30 opaque bitmap whose pixel (x, y) has the colour (x, y, 9).
CompositionBitmap& add_gradient_bitmap(CompositionScript* script) {
  return add_bitmap(script, u"b", 30, 30, [](int x, int y) {
    return Rgba{uint8_t(x), uint8_t(y), 9, 255};
  });
}

// At the reference size (scale 1) every bitmap, feathered bitmap and soft box below lies, with its
// frame and its shadow, wholly beside, above or below the 1280 x 1024 target.
TEST_F(CompRender, OperationsFarOutsideTheTargetStayWithinIt) {
  ScriptPtr script = new_script();
  add_background(script.get(), 77);
  CompositionBitmap& b = add_gradient_bitmap(script.get());
  b.outline_passes = 1;
  b.shadow_on = 1;
  b.shadow_dx = INT32_MAX / 2;  // three times this is far past the right edge
  // -47: a 30-wide box and its shadow 16 further right end at column -2.
  const int32_t outside_x[] = {INT32_MIN, -100000, -47, 1281, 100000, INT32_MAX};
  const int32_t outside_y[] = {INT32_MIN, -47, 1025, INT32_MAX};
  std::vector<std::pair<int32_t, int32_t>> positions;
  for (int32_t x : outside_x) {
    for (int32_t y : outside_y) positions.push_back({x, y});
    positions.push_back({x, 10});
  }
  for (int32_t y : outside_y) positions.push_back({10, y});
  for (auto [x, y] : positions) {
    add_op(script.get(), COMP_OP_BITMAP, u"b", x, y);
    add_op(script.get(), COMP_OP_FBITMAP, u"b", x, y);
    CompositionOp& box = add_op(script.get(), COMP_OP_CARREDEGRADE, u"", x, y);
    // Past the right or lower edge a box may reach on to the end of the numbers.
    box.w = x > 1280 ? INT32_MAX : 30;
    box.h = y > 1024 ? INT32_MAX : 30;
    box.r = INT32_MAX, box.g = INT32_MIN, box.b = 200;
  }
  // Boxes of no size on the target paint nothing, nor do their shadows.
  for (auto [w, h] : {std::pair{-30, -30}, {INT32_MIN, 30}, {30, INT32_MIN}, {0, 500}}) {
    CompositionOp& box = add_op(script.get(), COMP_OP_CARREDEGRADE, u"", 10, 10);
    box.w = w, box.h = h, box.r = 255;
  }
  ASSERT_LE(script->op_count, COMP_MAX_ENTRIES);
  const Picture picture = render(script.get(), 1280, 1024);
  ASSERT_NE(picture.pixels, nullptr);
  EXPECT_EQ(changed_pixels(picture, 77, [](int, int) { return false; }), 0);
}

// Operations across the target's edges paint the part that lies on it and nothing else: a bitmap
// with its white frame over the top-left and the bottom-right corner, a soft box over the left
// edge with its shadow.
TEST_F(CompRender, OperationsAcrossTheEdgesPaintOnlyTheirPartOnTheTarget) {
  ScriptPtr script = new_script();
  add_background(script.get(), 77);
  add_gradient_bitmap(script.get()).outline_passes = 1;
  add_op(script.get(), COMP_OP_BITMAP, u"b", -29, -15);
  add_op(script.get(), COMP_OP_BITMAP, u"b", 1275, 1020);
  CompositionOp& box = add_op(script.get(), COMP_OP_CARREDEGRADE, u"", -100, 500);
  box.w = 130, box.h = 100, box.r = 200;
  const Picture picture = render(script.get(), 1280, 1024);
  ASSERT_NE(picture.pixels, nullptr);
  const Rgba white = {255, 255, 255};

  // Top left: the bitmap's last column, rows 15 to 29, in column 0; its frame runs down column 1
  // and along row 15 from -30 to 1.
  for (int r = 0; r < 15; ++r) EXPECT_EQ(picture.rgb(0, r), (Rgba{29, uint8_t(15 + r), 9})) << r;
  for (int r = 0; r <= 15; ++r) EXPECT_EQ(picture.rgb(1, r), white) << r;
  EXPECT_EQ(picture.rgb(0, 15), white);
  EXPECT_EQ(picture.rgb(2, 0), (Rgba{77, 77, 77}));
  // Bottom right: the bitmap's first 5 columns and 4 rows; its frame's left and top sides.
  for (int c = 0; c < 5; ++c) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(picture.rgb(1275 + c, 1020 + r), (Rgba{uint8_t(c), uint8_t(r), 9})) << c << r;
    }
  }
  for (int y = 1019; y < 1024; ++y) EXPECT_EQ(picture.rgb(1274, y), white) << y;
  for (int x = 1274; x < 1280; ++x) EXPECT_EQ(picture.rgb(x, 1019), white) << x;
  // The box's full colour starts 24 pixels inside its edges: columns -76 to 5, rows 524 to 575.
  for (int x = 0; x <= 5; ++x) {
    EXPECT_EQ(picture.rgb(x, 524), (Rgba{200, 0, 0})) << x;
    EXPECT_EQ(picture.rgb(x, 575), (Rgba{200, 0, 0})) << x;
  }
  EXPECT_NE(picture.rgb(6, 550), (Rgba{200, 0, 0}));

  auto in = [](int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
  };
  const int outside = changed_pixels(picture, 77, [&](int x, int y) {
    return in(x, y, 0, 0, 2, 16) || in(x, y, 1274, 1019, 1280, 1024) ||
           in(x, y, -100, 500, 30, 600) || in(x, y, -84, 516, 46, 616);  // box, its shadow
  });
  EXPECT_EQ(outside, 0);
}

// Backgrounds at offsets up to the ends of the numbers still take every pixel from the bitmap.
TEST_F(CompRender, BackgroundsAtFarOffsetsSampleOnlyTheBitmap) {
  const int32_t far[] = {INT32_MIN, -100000, -29, -1, 5, 31, 100000, INT32_MAX};
  for (int32_t code : {COMP_OP_MOSAIC, COMP_OP_ETIRER}) {
    for (int32_t x : far) {
      for (int32_t y : {INT32_MIN, -15, 10, INT32_MAX}) {
        SCOPED_TRACE(testing::Message() << code << " at " << x << "," << y);
        ScriptPtr script = new_script();
        add_gradient_bitmap(script.get());
        add_op(script.get(), code, u"b", x, y);
        const Picture picture = render(script.get(), 40, 30);
        ASSERT_NE(picture.pixels, nullptr);
        int foreign = 0;
        for (int j = 0; j < 30; ++j) {
          for (int i = 0; i < 40; ++i) {
            const uint8_t* p = picture.at(i, j);
            foreign += p[0] >= 30 || p[1] >= 30 || p[2] != 9;
          }
        }
        EXPECT_EQ(foreign, 0);
      }
    }
  }
}

// The whole-picture effects with weights, radii and amplitudes at the ends of the numbers read
// and write only the target (the sanitizer build holds them to it). On a uniform grey they keep it
// uniform: the emboss's light lies about 9e7 pixels away, well within a radius of 2^31 - 1, so it
// doubles every channel; a ripple only moves pixels of one colour around, and shading scales the
// three channels of a pixel alike.
TEST_F(CompRender, WholePictureEffectsWithExtremeParametersStayOnTheTarget) {
  ScriptPtr script = new_script();
  add_background(script.get(), 77);
  CompositionOp& emboss = add_op(script.get(), COMP_OP_EMBOSS, u"", INT32_MAX, INT32_MIN);
  emboss.r = INT32_MAX, emboss.g = INT32_MIN, emboss.b = 3, emboss.param2 = INT32_MAX;
  CompositionOp& ripple = add_op(script.get(), COMP_OP_ONDE);
  ripple.param1 = INT32_MIN, ripple.param2 = INT32_MAX;
  const Picture embossed = render(script.get(), 40, 30);
  ASSERT_NE(embossed.pixels, nullptr);
  EXPECT_EQ(changed_pixels(embossed, 154, [](int, int) { return false; }), 0);

  ScriptPtr shaded_script = new_script();
  add_background(shaded_script.get(), 77);
  CompositionOp& wave = add_op(shaded_script.get(), COMP_OP_ONDEOMBREE, u"", INT32_MIN, INT32_MAX);
  wave.param1 = INT32_MAX, wave.param2 = INT32_MIN;
  const Picture shaded = render(shaded_script.get(), 40, 30);
  ASSERT_NE(shaded.pixels, nullptr);
  int coloured = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint8_t* p = shaded.at(x, y);
      coloured += p[0] != p[1] || p[1] != p[2];
    }
  }
  EXPECT_EQ(coloured, 0);
}

}  // namespace
