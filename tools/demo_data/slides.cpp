// The slides: the composition scripts of the picture page and the closing page (UTF-16 with its
// byte-order mark, as the reader expects), the bitmaps and outline fonts they name in data/compo,
// and the start-up picture, itself a composition rendered at 1280 x 1024 by the game's own
// renderer and written as PNG. Clouds use rand(), seeded here, so the bytes never vary.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "tools/demo_data/data_files.h"
#include "tools/demo_data/pictures.h"
#include "tools/demo_data/shared_writers.h"

namespace {

const char16_t* const demo_fonts_block =
    u"FONTES {\r\n"
    u"  titre {\r\n"
    u"    FICHIER = \"sansbold.ttf\"\r\n"
    u"    SIZE = 150\r\n"
    u"    OMBRAGE = (2,2)\r\n"
    u"    OUTLINE = 2\r\n"
    u"    DEGRADE = (255,236,140)/(255,120,30)\r\n"
    u"  }\r\n"
    u"  texte {\r\n"
    u"    FICHIER = \"sans.ttf\"\r\n"
    u"    SIZE = 52\r\n"
    u"    OMBRAGE = (1,1)\r\n"
    u"    DEGRADE = (255,255,255)/(180,210,255)\r\n"
    u"  }\r\n"
    u"  note {\r\n"
    u"    FICHIER = \"sans.ttf\"\r\n"
    u"    SIZE = 40\r\n"
    u"    SINUS\r\n"
    u"    DEGRADE = (120,255,200)/(40,160,255)\r\n"
    u"  }\r\n"
    u"}\r\n";

const char16_t* const demo_bitmaps_block =
    u"BITMAPS {\r\n"
    u"  ciel {\r\n"
    u"    CLOUDS = (80,120,255,256,256)\r\n"
    u"  }\r\n"
    u"  table {\r\n"
    u"    FICHIER = \"playfield.png\"\r\n"
    u"    OMBRAGE = (4,4)\r\n"
    u"    OUTLINE = 1\r\n"
    u"  }\r\n"
    u"}\r\n";

// The picture page of the main menu: what the game holds and how it is played.
const char16_t* const demo_page_operations =
    u"COMPOSITION {\r\n"
    u"  MOSAIC=ciel (0,0)\r\n"
    u"  CARREDEGRADE=COULEUR(18,26,70) (500,230) (700,690)\r\n"
    u"  BITMAP=table (110,250)\r\n"
    u"  CTEXTE=titre (640,40) \"$x$\"\r\n"
    u"  TEXTE=texte (560,270) \"Four tables to master:\"\r\n"
    u"  TEXTE=texte (600,340) \"Lighthouse Run\"\r\n"
    u"  TEXTE=texte (600,400) \"Comet Chase\"\r\n"
    u"  TEXTE=texte (600,460) \"Deep Mine\"\r\n"
    u"  TEXTE=texte (600,520) \"Clockwork\"\r\n"
    u"  TEXTE=texte (560,620) \"Flipper and launch keys\"\r\n"
    u"  TEXTE=texte (560,680) \"can be changed in the options.\"\r\n"
    u"  CTEXTE=note (850,840) \"Light every lamp to win a bonus ball\"\r\n"
    u"}\r\n"
    u"END\r\n";

// The closing page, shown at exit until a click or Enter.
const char16_t* const demo_closing_operations =
    u"COMPOSITION {\r\n"
    u"  MOSAIC=ciel (0,0)\r\n"
    u"  ONDE=(6,9)\r\n"
    u"  CARREDEGRADE=COULEUR(24,20,60) (240,330) (800,380)\r\n"
    u"  CTEXTE=titre (640,360) \"Thanks for playing\"\r\n"
    u"  CTEXTE=titre (640,500) \"$x$\"\r\n"
    u"  CTEXTE=note (640,780) \"Click or press Enter to leave\"\r\n"
    u"}\r\n"
    u"END\r\n";

// The first of the three composition names of params.txt, which the game does not show.
const char16_t* const demo_title_operations =
    u"COMPOSITION {\r\n"
    u"  ETIRER=table (0,0)\r\n"
    u"  CTEXTE=titre (640,420) \"$x$\"\r\n"
    u"}\r\n"
    u"END\r\n";

// The start-up picture, rendered here: a table on embossed clouds.
const char16_t* const demo_welcome_operations =
    u"COMPOSITION {\r\n"
    u"  MOSAIC=ciel (0,0)\r\n"
    u"  EMBOSS=(640,300,900) (1,2,1)\r\n"
    u"  FBITMAP=table (160,300)\r\n"
    u"  CTEXTE=titre (640,80) \"$x$\"\r\n"
    u"  CTEXTE=texte (780,420) \"A pinball game\"\r\n"
    u"  CTEXTE=texte (780,480) \"in four tables\"\r\n"
    u"  CTEXTE=note (640,900) \"Press Escape to go on\"\r\n"
    u"}\r\n"
    u"END\r\n";

std::vector<uint8_t> demo_utf16_with_mark(const std::u16string& text) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

bool demo_write_script(const std::string& path, const char16_t* operations) {
  const std::u16string text = std::u16string(demo_fonts_block) + demo_bitmaps_block + operations;
  return demo_write_bytes(path, demo_utf16_with_mark(text));
}

bool demo_copy_file(const std::string& from, const std::string& to) {
  std::error_code failure;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), failure);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failure);
  if (failure) std::fprintf(stderr, "%s: cannot be copied to %s\n", from.c_str(), to.c_str());
  return !failure;
}

// A small upright pinball table: wooden rim, blue field, bumpers, lanes and two flippers.
DemoCanvas demo_playfield_picture() {
  const DemoColour wood = {150, 92, 44}, field = {24, 60, 150}, gold = {250, 210, 90};
  DemoCanvas canvas = demo_canvas(240, 400, wood);
  demo_fill_rect(&canvas, 12, 12, 228, 388, field);
  for (int y = 12; y < 388; ++y) {
    for (int x = 12; x < 228; ++x) {
      const float n = demo_noise(float(x), float(y), 24.0f, 3);
      demo_blend_pixel(&canvas, x, y, {60, 110, 220}, 0.35f * n);
    }
  }
  demo_fill_circle(&canvas, 80, 110, 22, {230, 60, 60}, 1.0f);
  demo_fill_circle(&canvas, 160, 110, 22, {230, 60, 60}, 1.0f);
  demo_fill_circle(&canvas, 120, 170, 22, {230, 60, 60}, 1.0f);
  for (int cx : {80, 160, 120}) {
    const int cy = cx == 120 ? 170 : 110;
    demo_fill_circle(&canvas, float(cx), float(cy), 10, gold, 1.0f);
  }
  for (int i = 0; i < 5; ++i) demo_fill_circle(&canvas, 50.0f + 35 * i, 250, 6, gold, 0.9f);
  demo_fill_polygon(&canvas, {40, 108, 104, 36}, {318, 352, 360, 330}, {235, 235, 235}, 1.0f);
  demo_fill_polygon(&canvas, {200, 132, 136, 204}, {318, 352, 360, 330}, {235, 235, 235}, 1.0f);
  demo_fill_rect(&canvas, 206, 60, 210, 388, wood);  // the serve lane's wall
  return canvas;
}

// Renders a script of the composition folder at 1280 x 1024 into a PNG picture.
bool demo_render_script(const std::string& script_path, const std::string& picture_base) {
  std::srand(1);
  CompositionScript* script = comp_read_script(script_path.c_str());
  if (!script) return false;
  comp_set_target_size(1280, 1024);
  uint8_t* pixels = comp_render(script);
  comp_free_script(script);
  if (!pixels) return false;
  DemoCanvas canvas = {1280, 1024, std::vector<uint8_t>(pixels, pixels + 1280 * 1024 * 4)};
  std::free(pixels);
  for (size_t i = 3; i < canvas.pixels.size(); i += 4) canvas.pixels[i] = 255;
  return demo_write_png(picture_base, canvas);
}

}  // namespace

bool demo_write_slides(const std::string& root) {
  const std::string folder = root + "/data/compo";
  bool written = demo_copy_file(DEMO_FONT_FOLDER "/DejaVuSans.ttf", folder + "/sans.ttf");
  written =
      demo_copy_file(DEMO_FONT_FOLDER "/DejaVuSans-Bold.ttf", folder + "/sansbold.ttf") && written;
  written = demo_write_png(folder + "/playfield", demo_playfield_picture()) && written;
  written = demo_write_script(folder + "/page.txt", demo_page_operations) && written;
  written = demo_write_script(folder + "/closing.txt", demo_closing_operations) && written;
  written = demo_write_script(folder + "/title.txt", demo_title_operations) && written;
  written = demo_write_script(folder + "/welcome.txt", demo_welcome_operations) && written;
  if (!written) return false;
  // The renderer reads the script's files from the composition folder, as the game does.
  char saved_folder[sizeof comp_folder];
  std::snprintf(saved_folder, sizeof saved_folder, "%s", comp_folder);
  std::snprintf(comp_folder, sizeof comp_folder, "%s", folder.c_str());
  written = demo_render_script(folder + "/welcome.txt", root + "/data/slides/welcome");
  std::snprintf(comp_folder, sizeof comp_folder, "%s", saved_folder);
  return written;
}
