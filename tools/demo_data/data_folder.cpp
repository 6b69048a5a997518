// The whole data folder: each table's files from its model, through the writers of each kind.
#include "tools/demo_data/data_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/shared_writers.h"
#include "tools/demo_data/table_writers.h"

namespace {

// Marks a data folder as the generator's, so that regenerating never removes anything else.
const char* const DEMO_MARKER = "data/.velloran-demo-data";

using TableWriter = bool (*)(const TableModel&, const std::string&);

const TableWriter demo_table_writers[] = {
    demo_write_index_txt,        demo_write_table_dat,    demo_write_config_dat,
    demo_write_collision_mask,   demo_write_rules_txt,    demo_write_playfield_pictures,
    demo_write_element_textures, demo_write_table_sounds,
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

bool demo_write_table_folder(const TableModel& model, const std::string& root) {
  const std::string table_folder = root + "/data/tables/" + model.folder;
  bool written = true;
  for (TableWriter write : demo_table_writers) written = write(model, table_folder) && written;
  return written;
}

bool demo_write_shared_files(const std::string& root) {
  bool written = demo_write_panel_font(root);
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

// Each table's folder in a process of its own while this one writes the shared files: the
// folders share no file, and the picture compression that takes most of the time keeps its
// output size in a global, so it cannot run on threads. A table whose process cannot be made is
// written here.
bool demo_write_tables_beside_shared_files(const std::vector<TableModel>& models,
                                           const std::string& root) {
  bool written = true;
  std::vector<pid_t> children;
  for (const TableModel& model : models) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    if (child == 0) _exit(demo_write_table_folder(model, root) ? 0 : 1);
    if (child < 0)
      written = demo_write_table_folder(model, root) && written;
    else
      children.push_back(child);
  }
  written = demo_write_shared_files(root) && written;
  for (pid_t child : children) {
    int status = 0;
    pid_t waited;
    do waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    const bool finished = waited == child;
    written = finished && WIFEXITED(status) && WEXITSTATUS(status) == 0 && written;
  }
  return written;
}

}  // namespace

bool demo_write_data_folder(const std::string& root, DemoWriting writing) {
  if (!demo_clear_old_folder(root)) return false;
  bool written = demo_write_text(root + "/" + DEMO_MARKER, "written by velloran_make_data\n");
  const std::vector<TableModel> models = demo_tables();
  if (writing == DEMO_WRITE_IN_PROCESSES)
    return demo_write_tables_beside_shared_files(models, root) && written;
  for (const TableModel& model : models) written = demo_write_table_folder(model, root) && written;
  return demo_write_shared_files(root) && written;
}
