// script/code.txt: the rules of a scripted table (numbered 4 and up), with CR LF line ends.
#include <string>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/table_writers.h"

bool demo_write_rules_txt(const TableModel& model, const std::string& table_folder) {
  if (model.rules.empty()) return true;
  std::string text;
  for (char c : model.rules) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return demo_write_text(table_folder + "/script/code.txt", text);
}
