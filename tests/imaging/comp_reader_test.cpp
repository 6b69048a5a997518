// The composition script reader: a script with every entry keyword and operation kind reads into
// the expected record, in every UTF-16 form; quoted texts; bitmaps from files and clouds; and
// hostile scripts cut or refused within the record's tables.
#include "imaging/internal/comp_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "comp_fixtures.h"
#include "imaging/internal/comp_text.h"
#include "platform/diagnostics_capture.h"

namespace {

using fixtures::CompFolder;
using fixtures::narrow;
using fixtures::Utf16Form;
using fixtures::wide;

struct ScriptDeleter {
  void operator()(CompositionScript* script) const { comp_free_script(script); }
};
using ScriptPtr = std::unique_ptr<CompositionScript, ScriptDeleter>;

ScriptPtr read(const std::string& path) { return ScriptPtr(comp_read_script(path.c_str())); }

const char16_t* const full_script =
    u"FONTES {\r\n"
    u"  titre {\r\n"
    u"    FICHIER = \"sans.ttf\"\r\n"
    u"    OMBRAGE = (2,3)\r\n"
    u"    OUTLINE = 1\r\n"
    u"    GRAS\r\n"
    u"    DEGRADE = (255,255,0)/(255,0,16)\r\n"
    u"    SIZE = 48 }\r\n"
    u"  vague {\n"
    u"    FICHIER = \"sans.ttf\"\n"
    u"    SIZE=20\n"
    u"    SINUS\n"
    u"  }\n"
    u"  sans_fichier {\n"
    u"    SIZE = 20\n"
    u"  }\n"
    u"  sans_taille {\n"
    u"    FICHIER = \"sans.ttf\"\n"
    u"  }\n"
    u"}\n"
    u"BITMAPS {\n"
    u"  fond {\n"
    u"    FICHIER = \"fond.bmp\"\n"
    u"    OMBRAGE =(4,-5)\n"
    u"    OUTLINE = 1 }\n"
    u"  ciel {\n"
    u"    CLOUDS =(128,64,255,32,16)\n"
    u"  }\n"
    u"  vide {\n"
    u"    OUTLINE = 2\n"
    u"  }\n"
    u"}\n"
    u"COMPOSITION {\n"
    u"  MOSAIC=ciel (1,2)\n"
    u"  ETIRER=fond (3,4)\n"
    u"  CTEXTE=titre (640,100) \"Welcome  to   $x$\"\n"
    u"  TEXTE=vague (10,20) \"one\"\n"
    u"  FBITMAP=fond (5,6)\n"
    u"  BITMAP=fond (100,50)\n"
    u"  ONDEOMBREE=(7,8) (9,10)\n"
    u"  ONDE=(11,12)\n"
    u"  EMBOSS=(13,14,15) (1,2,3)\n"
    u"  CARREDEGRADE=COULEUR(0,0,128) (100,300) (400,200)\n"
    u"  NOTHING=here\n"
    u"}\n"
    u"FONTES { ignored { FICHIER = \"sans.ttf\" SIZE = 9 } }\n";

TEST(CompReader, EveryEntryKeywordAndOperationKindReadsIntoTheRecord) {
  CompFolder folder("comp_reader_full");
  folder.write_png("fond.png", 3, 2, [](int x, int y) {
    return std::vector<uint8_t>{uint8_t(x * 10), uint8_t(y * 20), 7, 200};
  });
  ScriptPtr script = read(folder.write_script(full_script));
  ASSERT_TRUE(script);

  // Fonts: an entry without FICHIER or without SIZE is dropped; the closing line's SIZE counts.
  ASSERT_EQ(script->font_count, 2);
  const CompositionFont& titre = script->fonts[0];
  EXPECT_EQ(narrow(titre.name), "titre");
  EXPECT_STREQ(titre.file_name, "sans.ttf");
  EXPECT_EQ(titre.size, 48);
  EXPECT_EQ(titre.shadow_on, 1);
  EXPECT_EQ(titre.shadow_dx, 2);
  EXPECT_EQ(titre.shadow_dy, 3);
  EXPECT_EQ(titre.outline_passes, 1);
  EXPECT_EQ(titre.bold, 1);
  EXPECT_EQ(titre.colouring, COMP_COLOURING_DEGRADE);
  EXPECT_EQ(std::vector<int>(titre.top_colour, titre.top_colour + 3),
            (std::vector<int>{255, 255, 0}));
  EXPECT_EQ(std::vector<int>(titre.bottom_colour, titre.bottom_colour + 3),
            (std::vector<int>{255, 0, 16}));
  ASSERT_NE(titre.face, nullptr);
  // At 47.52 pixels per em DejaVu's box reaches above the em and below the baseline.
  EXPECT_GT(titre.ascent, 30);
  EXPECT_LT(titre.descent, 0);
  EXPECT_GT(titre.bold_spacing, 250);  // pixels per em x 6.4
  const CompositionFont& vague = script->fonts[1];
  EXPECT_EQ(vague.colouring, COMP_COLOURING_SINUS);
  EXPECT_EQ(vague.size, 20);
  EXPECT_EQ(vague.shadow_on, 0);
  EXPECT_EQ(vague.bold, 0);
  EXPECT_EQ(comp_find_font(script.get(), u"vague"), 1);
  EXPECT_EQ(comp_find_font(script.get(), u"sans_taille"), -1);

  // Bitmaps: the file's extension is replaced; the closing line is not searched; an entry of
  // neither kind is dropped.
  ASSERT_EQ(script->bitmap_count, 2);
  const CompositionBitmap& fond = script->bitmaps[0];
  EXPECT_STREQ(fond.file_name, "fond.bmp");
  ASSERT_NE(fond.pixels, nullptr);
  EXPECT_EQ(fond.width, 3);
  EXPECT_EQ(fond.height, 2);
  EXPECT_EQ(fond.pixels[(1 * 3 + 2) * 4 + 0], 20);
  EXPECT_EQ(fond.pixels[(1 * 3 + 2) * 4 + 1], 20);
  EXPECT_EQ(fond.pixels[(1 * 3 + 2) * 4 + 3], 200);
  EXPECT_EQ(fond.shadow_on, 1);
  EXPECT_EQ(fond.shadow_dx, 4);
  EXPECT_EQ(fond.shadow_dy, -5);
  EXPECT_EQ(fond.outline_passes, 0);
  const CompositionBitmap& ciel = script->bitmaps[1];
  EXPECT_EQ(ciel.width, 32);
  EXPECT_EQ(ciel.height, 16);
  EXPECT_NE(ciel.pixels, nullptr);
  EXPECT_EQ(comp_find_bitmap(script.get(), u"vide"), -1);

  // Operations, in script order; a word that is no operation is skipped; reading ends after the
  // COMPOSITION block.
  struct Expected {
    int32_t code, x, y;
    const char* name;
    int32_t w, h, r, g, b, param1, param2;
  };
  const Expected expected[] = {
      {COMP_OP_MOSAIC, 1, 2, "ciel", 0, 0, 0, 0, 0, 0, 0},
      {COMP_OP_ETIRER, 3, 4, "fond", 0, 0, 0, 0, 0, 0, 0},
      {COMP_OP_CTEXTE, 640, 100, "titre", 0, 0, 0, 0, 0, 0, 0},
      {COMP_OP_TEXTE, 10, 20, "vague", 0, 0, 0, 0, 0, 0, 0},
      {COMP_OP_FBITMAP, 5, 6, "fond", 0, 0, 0, 0, 0, 0, 0},
      {COMP_OP_BITMAP, 100, 50, "fond", 0, 0, 0, 0, 0, 0, 0},
      {COMP_OP_ONDEOMBREE, 9, 10, "", 0, 0, 0, 0, 0, 7, 8},
      {COMP_OP_ONDE, 0, 0, "", 0, 0, 0, 0, 0, 11, 12},
      {COMP_OP_EMBOSS, 13, 14, "", 0, 0, 1, 2, 3, 0, 15},
      {COMP_OP_CARREDEGRADE, 100, 300, "", 400, 200, 0, 0, 128, 0, 0},
  };
  ASSERT_EQ(script->op_count, int32_t(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const CompositionOp& op = script->ops[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(op.code, e.code);
    EXPECT_EQ(op.x, e.x);
    EXPECT_EQ(op.y, e.y);
    EXPECT_EQ(narrow(op.name), e.name);
    EXPECT_EQ(std::vector<int>({op.w, op.h, op.r, op.g, op.b, op.param1, op.param2}),
              std::vector<int>({e.w, e.h, e.r, e.g, e.b, e.param1, e.param2}));
  }
  EXPECT_EQ(narrow(script->ops[2].text), "Welcome to Velloran");
  EXPECT_EQ(narrow(script->ops[3].text), "one");
  EXPECT_EQ(script->ops[0].text, nullptr);
}

TEST(CompReader, EveryUtf16FormReadsAndOtherTextsAreRefused) {
  CompFolder folder("comp_reader_forms");
  const std::u16string text = u"COMPOSITION { ONDE=(1,2) TEXTE=f (3,4) \"caf\u00e9 \u0100\" }";
  for (Utf16Form form : {Utf16Form::LITTLE_WITH_MARK, Utf16Form::LITTLE_NO_MARK,
                         Utf16Form::BIG_WITH_MARK, Utf16Form::BIG_NO_MARK}) {
    SCOPED_TRACE(int(form));
    ScriptPtr script = read(folder.write_script(text, form));
    ASSERT_TRUE(script);
    ASSERT_EQ(script->op_count, 2);
    EXPECT_EQ(script->ops[0].param2, 2);
    EXPECT_EQ(script->ops[1].text, std::u16string(u"caf\u00e9 \u0100"));
  }

  const std::string path = folder.folder / "bad.txt";
  const fixtures::Bytes refused[] = {
      {'C', 'O', 'M', 'P', 'O', 'S'},  // 8-bit text
      {0xFF},                          // shorter than a mark
      {},                              // empty
      {0, 0, 'E', 0},                  // no first character to tell by
  };
  for (const fixtures::Bytes& bytes : refused) {
    SCOPED_TRACE(bytes.size());
    fixtures::write_file(path, bytes);
    plat_diagnostics_capture_start();
    EXPECT_FALSE(read(path));
    EXPECT_NE(plat_diagnostics_capture_take().find(path), std::string::npos);
  }
  // A last byte that makes no whole unit is dropped, and the rest reads.
  fixtures::Bytes odd = {0xFF, 0xFE};
  for (char c : std::string("COMPOSITION { ONDE=(1,2) }")) odd.insert(odd.end(), {uint8_t(c), 0});
  odd.push_back('X');
  fixtures::write_file(path, odd);
  ScriptPtr cut = read(path);
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->op_count, 1);
  EXPECT_EQ(cut->ops[0].param2, 2);

  plat_diagnostics_capture_start();
  EXPECT_FALSE(read(folder.folder / "missing.txt"));
  EXPECT_NE(plat_diagnostics_capture_take().find("missing.txt"), std::string::npos);
}

TEST(CompReader, AnEmptyFontBlockAndEndGiveNoEntries) {
  CompFolder folder("comp_reader_empty");
  ScriptPtr script = read(folder.write_script(u"FONTES {\n}\nEND\nCOMPOSITION { ONDE=(1,1) }"));
  ASSERT_TRUE(script);
  EXPECT_EQ(script->font_count, 0);
  EXPECT_EQ(script->bitmap_count, 0);
  EXPECT_EQ(script->op_count, 0);
}

// A freed record is kept for the next script: a small script read after a full one must find
// the record as clean as a new one, except for what it read itself.
TEST(CompReader, AScriptReadAfterALargerOneKeepsNothingOfIt) {
  CompFolder folder("comp_reader_reuse");
  ScriptPtr full = read(folder.write_script(full_script));
  ASSERT_TRUE(full);
  ASSERT_GT(full->font_count, 0);
  ASSERT_GT(full->bitmap_count, 1);
  ASSERT_GT(full->op_count, 1);
  full.reset();

  ScriptPtr small = read(folder.write_script(u"COMPOSITION { ONDE=(1,2) }"));
  ASSERT_TRUE(small);
  ASSERT_EQ(small->op_count, 1);
  EXPECT_EQ(small->ops[0].param2, 2);
  ScriptPtr expected(static_cast<CompositionScript*>(std::calloc(1, sizeof(CompositionScript))));
  expected->op_count = 1;
  std::memcpy(&expected->ops[0], &small->ops[0], sizeof(CompositionOp));
  EXPECT_EQ(std::memcmp(small.get(), expected.get(), sizeof(CompositionScript)), 0);
}

TEST(CompReader, QuotedTextsGatherTokensCollapseBlanksAndTakeTheTitle) {
  CompFolder folder("comp_reader_texts");
  struct Case {
    const char* quoted;
    const char* text;
  } cases[] = {
      {"\"Hello\"", "Hello"},
      {"\"two   words\ton \r\n  lines\"", "two words on lines"},
      {"\"$x$ and $x$\"", "Velloran and Velloran"},
      {"\"cut\"here", "cut"},
      {"unquoted", "unquoted"},
      {"\"\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    ScriptPtr script = read(folder.write_script(u"COMPOSITION {\nTEXTE=f (1,2) " + wide(c.quoted) +
                                                u"\nONDE=(3,4)\n}"));
    ASSERT_TRUE(script);
    ASSERT_EQ(script->op_count, 2);
    EXPECT_EQ(narrow(script->ops[0].text), c.text);
    EXPECT_EQ(script->ops[1].code, COMP_OP_ONDE);
  }
}

TEST(CompReader, BitmapsPreferTheJpeg2000FileOfTheSameBaseName) {
  CompFolder folder("comp_reader_jp2");
  folder.write_png("pic.png", 2, 2, [](int, int) { return std::vector<uint8_t>{1, 2, 3, 255}; });
  fixtures::J2kFixture j2k = fixtures::j2k_fixture(5, 4, 3);
  j2k.container = true;
  ASSERT_TRUE(fixtures::make_j2k(folder.folder / "pic.jp2", j2k));
  folder.write_png("only.png", 3, 1, [](int, int) { return std::vector<uint8_t>{9, 9, 9, 255}; });
  plat_diagnostics_capture_start();
  ScriptPtr script = read(folder.write_script(
      u"BITMAPS {\n a {\n FICHIER = \"pic.png\"\n }\n b {\n FICHIER = \"only.tga\"\n }\n"
      u" c {\n FICHIER = \"absent.png\"\n }\n}\nEND"));
  const std::string errors = plat_diagnostics_capture_take();
  ASSERT_TRUE(script);
  ASSERT_EQ(script->bitmap_count, 3);
  EXPECT_EQ(script->bitmaps[0].width, 5);
  EXPECT_EQ(script->bitmaps[0].height, 4);
  EXPECT_EQ(script->bitmaps[1].width, 3);
  // A bitmap whose files are missing is kept without pixels, so operations find and skip it.
  EXPECT_EQ(script->bitmaps[2].pixels, nullptr);
  EXPECT_EQ(script->bitmaps[2].width, 0);
  EXPECT_NE(errors.find("absent"), std::string::npos);
}

TEST(CompReader, CloudGridsWrapAndBitmapsScaleTheirColour) {
  std::srand(7);
  for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {17, 9}, {64, 64}}) {
    SCOPED_TRACE(w);
    uint8_t* grid = comp_make_clouds_grid(w, h);
    ASSERT_NE(grid, nullptr);
    auto at = [&](int x, int y) { return grid[y * (w + 1) + x]; };
    for (int x = 0; x <= w; ++x) EXPECT_EQ(at(x, 0), at(x, h)) << x;
    for (int y = 0; y <= h; ++y) EXPECT_EQ(at(0, y), at(w, y)) << y;
    EXPECT_GE(at(0, 0), 128);
    EXPECT_LE(at(0, 0), 254);
    std::free(grid);
  }
  EXPECT_EQ(comp_make_clouds_grid(0, 5), nullptr);
  EXPECT_EQ(comp_make_clouds_grid(5, COMP_MAX_CLOUD_SIDE + 1), nullptr);

  // The same seed gives the same grid, which the bitmap scales channel by channel. The bitmap
  // makes its grid inside its own pixels and shades it in place: one pixel wide or high leaves
  // the least room between the grid and the pixels written over it. The largest comes first, so
  // the others are made in the pixels it left behind, which must be cleared for the grid.
  CompFolder folder("comp_reader_clouds");
  for (auto [w, h] : {std::pair{33, 17}, {8, 4}, {1, 1}, {1, 6}, {5, 1}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    std::srand(11);
    uint8_t* grid = comp_make_clouds_grid(w, h);
    std::srand(11);
    const std::u16string sides = wide(std::to_string(w) + "," + std::to_string(h));
    ScriptPtr script = read(
        folder.write_script(u"BITMAPS {\n c {\n CLOUDS=(255,128,0," + sides + u")\n }\n}\nEND"));
    ASSERT_TRUE(script);
    ASSERT_EQ(script->bitmap_count, 1);
    const CompositionBitmap& clouds = script->bitmaps[0];
    ASSERT_EQ(clouds.width, w);
    ASSERT_EQ(clouds.height, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int v = grid[y * (w + 1) + x];
        const uint8_t* pixel = clouds.pixels + (y * w + x) * 4;
        wrong += pixel[0] != v || pixel[1] != v * 128 / 255 || pixel[2] != 0 || pixel[3] != 255;
      }
    }
    EXPECT_EQ(wrong, 0);
    std::free(grid);
  }
}

// Slides show seeded clouds, so a grid must keep its values and its count of rand() calls:
// digests of grids made with seed 5, square, wide and too narrow to be filled whole.
TEST(CompReader, CloudGridsKeepTheirSeededValues) {
  struct Case {
    int32_t width, height;
    uint64_t digest;
    int next_rand;
  } cases[] = {{64, 64, 0x6f9ac31cf7bc48caull, 488828283},
               {300, 41, 0x79b98a478adf44fbull, 460348263},
               {3, 700, 0x65b57de72d79836bull, 1320016251},
               {600, 600, 0x0e92507ef65e4f85ull, 533094344}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::srand(5);
    uint8_t* grid = comp_make_clouds_grid(c.width, c.height);
    ASSERT_NE(grid, nullptr);
    uint64_t digest = 14695981039346656037ull;  // FNV-1a
    for (size_t i = 0; i < size_t(c.width + 1) * (c.height + 1); ++i) {
      digest = (digest ^ grid[i]) * 1099511628211ull;
    }
    std::free(grid);
    EXPECT_EQ(digest, c.digest);
    EXPECT_EQ(std::rand(), c.next_rand);
  }
}

// Scripts that try every capacity of the record: each is cut with a diagnostic, never written
// past (the sanitizer build runs these).
TEST(CompReader, HostileScriptsAreCutWithinTheRecord) {
  CompFolder folder("comp_reader_hostile");
  std::u16string many_ops = u"COMPOSITION {\n";
  for (int i = 0; i < 300; ++i) many_ops += u"TEXTE=f (1,1) \"t\"\n";
  many_ops += u"}";
  std::u16string many_bitmaps = u"BITMAPS {\n";
  for (int i = 0; i < 300; ++i) many_bitmaps += u"b {\nCLOUDS=(1,1,1,2,2)\n}\n";
  many_bitmaps += u"}\nEND";
  std::u16string many_fonts = u"FONTES {\n";
  for (int i = 0; i < 260; ++i) many_fonts += u"f {\nFICHIER=\"none.ttf\"\nSIZE=10\n}\n";
  many_fonts += u"}\nEND";
  const std::u16string long_word(5000, u'A');
  const std::u16string long_text = u"COMPOSITION { TEXTE=" + long_word + u" (1,1) \"" +
                                   std::u16string(3000, u'w') + u" $x$" + long_word + u"\" }";
  const std::u16string long_line =
      u"FONTES {\n f {\n FICHIER=\"" + long_word + u"\"\n SIZE=5\n }\n}\nEND";

  struct Case {
    const char* what;
    std::u16string text;
    int32_t fonts, bitmaps, ops;
    const char* diagnostic;
  } cases[] = {
      {"ops", many_ops, 0, 0, 256, "256 operations"},
      {"bitmaps", many_bitmaps, 0, 256, 0, "256 bitmaps"},
      {"fonts", many_fonts, 256, 0, 0, "256 fonts"},
      {"long names and texts", long_text, 0, 0, 1, ""},
      {"long file name", long_line, 0, 0, 0, ""},
      {"unterminated text", u"COMPOSITION { ONDE=(1,1) TEXTE=f (1,1) \"never closed", 0, 0, 1,
       "not closed"},
      {"cut in an operation", u"COMPOSITION { CARREDEGRADE=COULEUR(1,2,3) (4,5)", 0, 0, 0,
       "ends inside"},
      {"cut in an entry", u"FONTES { f {\n FICHIER=\"sans.ttf\"\n SIZE=12", 1, 0, 0, "ends inside"},
      {"cut before a block", u"BITMAPS", 0, 0, 0, "ends inside"},
      {"huge numbers",
       u"FONTES { f {\n FICHIER=\"sans.ttf\"\n SIZE=99999999999999999999\n }\n}\n"
       u"BITMAPS { c {\n CLOUDS=(1,1,1,100000,100000)\n }\n d {\n"
       u" CLOUDS=(1,1,1,-4,3)\n }\n}\n"
       u"COMPOSITION { ONDE=(-99999999999,99999999999) }",
       0, 2, 1, "1024"},
      {"no blanks or values",
       u"FONTES{ f { FICHIER SIZE OMBRAGE DEGRADE } } COMPOSITION { "
       u"BITMAP EMBOSS=( CARREDEGRADE=COULEUR( (, (1, ) }",
       0, 0, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat_diagnostics_capture_start();
    ScriptPtr script = read(folder.write_script(c.text));
    const std::string errors = plat_diagnostics_capture_take();
    ASSERT_TRUE(script);
    EXPECT_EQ(script->font_count, c.fonts);
    EXPECT_EQ(script->bitmap_count, c.bitmaps);
    EXPECT_EQ(script->op_count, c.ops);
    EXPECT_NE(errors.find(c.diagnostic), std::string::npos) << errors;
    for (int32_t i = 0; i < script->op_count; ++i) {
      EXPECT_LT(comp_wide_length(script->ops[i].name), size_t(COMP_OP_NAME_UNITS));
    }
  }
}

}  // namespace
