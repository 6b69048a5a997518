// The whole data folder: each table's files from its model, through the writers of each kind.
#include "tools/demo_data/data_folder.h"

#include <cstdio>
#include <filesystem>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/shared_writers.h"
#include "tools/demo_data/table_writers.h"

namespace {

// Marks a data folder as the generator's, so that regenerating never removes anything else.
const char* const DEMO_MARKER = "data/.velloran-demo-data";

using TableWriter = bool (*)(const TableModel&, const std::string&);

const TableWriter demo_table_writers[] = {
    demo_write_index_txt,          demo_write_table_dat,        demo_write_config_dat,
    demo_write_collision_mask,     demo_write_rules_txt,        demo_write_playfield_pictures,
    demo_write_element_textures,   demo_write_table_sounds,
};

bool demo_clear_old_folder(const std::filesystem::path& root) {
  std::filesystem::path data = root / "data";
  if (!std::filesystem::exists(data)) return true;
  if (!std::filesystem::exists(root / DEMO_MARKER)) {
    std::fprintf(stderr, "%s exists and was not written by this generator; left alone\n",
                 data.c_str());
    return false;
  }
  std::error_code failure;
  std::filesystem::remove_all(data, failure);
  return !failure;
}

}  // namespace

bool demo_write_data_folder(const std::string& root) {
  if (!demo_clear_old_folder(root)) return false;
  bool written = demo_write_text(root + "/" + DEMO_MARKER, "written by velloran_make_data\n");
  for (const TableModel& model : demo_tables()) {
    std::string table_folder = root + "/data/tables/" + model.folder;
    for (TableWriter write : demo_table_writers) written = write(model, table_folder) && written;
  }
  written = demo_write_panel_font(root) && written;
  written = demo_write_room(root) && written;
  written = demo_write_language_files(root) && written;
  written = demo_write_game_texts(root) && written;
  written = demo_write_menu_fonts(root) && written;
  written = demo_write_outline_font(root) && written;
  written = demo_write_logo_pictures(root) && written;
  written = demo_write_slides(root) && written;
  written = demo_write_game_data(root) && written;
  return written;
}
