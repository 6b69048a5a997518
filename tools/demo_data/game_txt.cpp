// The game's own text files: params.txt (physics values, score servers, composition folder and
// slide names), present.txt (the start-up slides), html.ini (the closing page) and, beside the
// data folder, repertoire.ini (the game folder for saves and captures).
#include <string>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/shared_writers.h"

namespace {

// Only the positions of the words matter; the labels are notes for a reader.
const char* const demo_params_txt =
    "VELLORAN_PARAMETERS\n"
    "BALL_RADIUS 14.0\n"
    "GRAVITY 9.81\n"
    "FRICTION 0.000002\n"
    "WALL_BOUNCE 0.25\n"
    "FLIPPER_BOUNCE 0.3\n"
    "BUMPER_KICK 5.0\n"
    "SCORE_SERVERS 127.0.0.1 127.0.0.1 VELLORAN_DEMO\n"
    "COMPOSITION_FONTS data/compo\n"
    "data/compo/title.txt data/compo/page.txt data/compo/closing.txt\n";

// One start-up picture, shown after the logo intro.
const char* const demo_present_txt = "1\ndata/slides/welcome\n";

const char* const demo_html_ini = "[Html]\r\nFileName=index.html\r\n";

// The game folder inside the folder the game runs from, written the Windows way.
const char* const demo_repertoire_ini = "[Path]\r\nGamePath=.\\userdata\\\r\n";

}  // namespace

bool demo_write_game_texts(const std::string& root) {
  bool written = demo_write_text(root + "/data/txt/params.txt", demo_params_txt);
  written = demo_write_text(root + "/data/txt/present.txt", demo_present_txt) && written;
  written = demo_write_text(root + "/data/txt/html.ini", demo_html_ini) && written;
  written = demo_write_text(root + "/repertoire.ini", demo_repertoire_ini) && written;
  return written;
}
