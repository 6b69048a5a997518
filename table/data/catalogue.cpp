// The catalogue: listing the table folders, reading their entries, refusing the invalid ones and
// placing the rest so that row n - 1 holds table number n, rows of numbers no table has empty.
#include "table/data/internal/catalogue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "script/script.h"
#include "sim/sim.h"
#include "table/data/internal/index_file.h"
#include "table/data/table_data.h"

static_assert(TABLE_SLOT_COUNT == SCR_PROGRAM_COUNT, "one rules program per table slot");

// Why the record checked last was refused.
extern char table_record_problem[128];

// The catalogue's per-table words are handed to the simulation row by row, so their counts are
// the simulation's.
static_assert(TABLE_PATH_COUNT == SIM_PATH_COUNT);
static_assert(TABLE_TARGET_COUNT == RULES_TARGET_COUNT);

namespace {

bool table_is_folder(const char* name) {
  struct stat info;
  return stat(name, &info) == 0 && S_ISDIR(info.st_mode);
}

void table_refuse_row(int row, const char* reason) {
  table_print("table \"%s\" refused: %s; the game goes on without it", table_names[row], reason);
}

// Removes a row, keeping the later rows in step.
void table_drop_row(int row) {
  std::free(table_names[row]);
  std::free(table_records[row].title);
  for (int i = row; i + 1 < table_count; i++) {
    table_names[i] = table_names[i + 1];
    table_numbers[i] = table_numbers[i + 1];
    table_records[i] = table_records[i + 1];
    std::memcpy(table_path_flags[i], table_path_flags[i + 1], sizeof(table_path_flags[i]));
  }
  table_count--;
  table_names[table_count] = nullptr;  // moved down, or freed above
  table_numbers[table_count] = 0;
  table_records[table_count] = TableRecord{};
}

void table_swap_rows(int a, int b) {
  std::swap(table_names[a], table_names[b]);
  std::swap(table_numbers[a], table_numbers[b]);
  std::swap(table_records[a], table_records[b]);
  std::swap(table_path_flags[a], table_path_flags[b]);
}

// "index.txt line N: " for a value read from line N, nothing when it was not read.
std::string table_line_prefix(int line) {
  return line > 0 ? "index.txt line " + std::to_string(line) + ": " : std::string();
}

// The values that later index fixed arrays: numbers the script programs and every per-table
// array, the target count the lamps' target records, the pushed-body path the guide paths.
const char* table_check_record(const TableRecord& record, const TableIndexLines& lines) {
  char(&reason)[128] = table_record_problem;
  const std::string number_line = table_line_prefix(lines.number);
  if (record.number < 1 || record.number > TABLE_SLOT_COUNT) {
    std::snprintf(reason, sizeof(reason), "%stable number %d is outside 1 to %d",
                  number_line.c_str(), record.number, TABLE_SLOT_COUNT);
    return reason;
  }
  if (record.number >= TABLE_FIRST_SCRIPTED && record.number >= SCR_PROGRAM_COUNT) {
    std::snprintf(reason, sizeof(reason),
                  "%stable number %d has no rules program (scripted tables are numbered %d to %d)",
                  number_line.c_str(), record.number, TABLE_FIRST_SCRIPTED, SCR_PROGRAM_COUNT - 1);
    return reason;
  }
  if (record.target_object_count > TABLE_TARGET_COUNT) {
    std::snprintf(reason, sizeof(reason), "%starget object count %d is above %d",
                  table_line_prefix(lines.target_object_count).c_str(), record.target_object_count,
                  TABLE_TARGET_COUNT);
    return reason;
  }
  if (record.pushed_body_path < -1 || record.pushed_body_path >= TABLE_PATH_COUNT) {
    std::snprintf(reason, sizeof(reason), "%spushed-body path %d is outside -1 to %d",
                  table_line_prefix(lines.pushed_body_path).c_str(), record.pushed_body_path,
                  TABLE_PATH_COUNT - 1);
    return reason;
  }
  return nullptr;
}

void table_make_cache_folder(int row) {
  if (table_cache_path[0] == '\0') return;
  std::string folder = std::string(table_cache_path) + table_names[row];
  mkdir(plat_resolve_path(folder.c_str()).c_str(), 0755);  // an existing folder is fine
}

// Reads row's index.txt; false when the row was refused.
bool table_read_row(int row) {
  table_records[row] = TableRecord{};
  std::memset(table_path_flags[row], 0, sizeof(table_path_flags[row]));
  char path[TABLE_NAME_SIZE + 64];
  std::snprintf(path, sizeof(path), "data/tables/%s/script/index.txt", table_names[row]);
  const char* error = nullptr;
  TableIndexLines lines = {};
  if (!table_read_index(path, &table_records[row], table_path_flags[row], &error, &lines) ||
      (error = table_check_record(table_records[row], lines))) {
    table_refuse_row(row, error);
    return false;
  }
  table_numbers[row] = table_records[row].number;
  return true;
}

void table_sort_rows() {
  for (int i = 0; i < table_count; i++) {
    for (int j = i + 1; j < table_count; j++) {
      if (table_numbers[j] < table_numbers[i]) table_swap_rows(i, j);
    }
  }
}

// Every loader addresses table n through row n - 1, so of two tables with one number the
// second is refused.
void table_refuse_duplicates() {
  int row = 1;
  while (row < table_count) {
    if (table_numbers[row] != table_numbers[row - 1]) {
      row++;
      continue;
    }
    char reason[128];
    std::snprintf(reason, sizeof(reason), "table number %d is taken by \"%s\"", table_numbers[row],
                  table_names[row - 1]);
    table_refuse_row(row, reason);
    table_drop_row(row);
  }
}

// Moves the sorted rows, whose numbers rise from 1 to at most TABLE_SLOT_COUNT, to the rows of
// their numbers: a number no table has leaves its row empty, and the tables after it keep their
// numbers, their high-score slots and their places in the menus.
void table_spread_rows() {
  const int rows = table_count;
  table_count = rows > 0 ? table_numbers[rows - 1] : 0;
  for (int row = rows - 1; row >= 0; row--) {
    const int to = table_numbers[row] - 1;
    if (to == row) break;  // the rows below stand where they belong too
    table_names[to] = table_names[row];
    table_numbers[to] = table_numbers[row];
    table_records[to] = table_records[row];
    std::memcpy(table_path_flags[to], table_path_flags[row], sizeof(table_path_flags[to]));
    table_names[row] = nullptr;
    table_numbers[row] = 0;
    table_records[row] = TableRecord{};
    std::memset(table_path_flags[row], 0, sizeof(table_path_flags[row]));
  }
  for (int row = 0; row < table_count; row++) {
    if (!table_names[row])
      table_print("no table is numbered %d; the tables after it keep their numbers", row + 1);
  }
}

// Compiles the rules of a scripted table into the program of its number. The script language
// collects its own errors, printed under the table's name; a table whose rules fail to link
// simply has no rules to run.
void table_compile_rules(int row) {
  char path[TABLE_NAME_SIZE + 64];
  std::snprintf(path, sizeof(path), "DATA/TABLES/%s/SCRIPT/code.txt", table_names[row]);
  scr_current_program = &scr_programs[table_numbers[row]];
  scr_load_source(path);
  scr_link_program(scr_current_program);
  scr_print_parse_log(table_names[row]);
  std::memset(rules_cibles, 0, sizeof rules_cibles);
  std::memset(rules_lights, 0, sizeof rules_lights);
  std::memset(rules_lightlocks, 0, sizeof rules_lightlocks);
}

}  // namespace

void table_clear_slots() {
  std::memset(table_layer_slots, 0, sizeof(table_layer_slots));
  std::memset(table_light_maps, 0, sizeof(table_light_maps));
}

void table_list_folders() {
  table_count = 0;
  DIR* dir = opendir(".");
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (table_is_folder(entry->d_name)) names.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  if (names.size() > TABLE_FOLDER_CAPACITY) {
    table_print("data/tables holds %zu folders; only the first %d are read", names.size(),
                TABLE_FOLDER_CAPACITY);
    names.resize(TABLE_FOLDER_CAPACITY);
  }
  for (const std::string& name : names) {
    char* buffer = static_cast<char*>(std::calloc(TABLE_NAME_SIZE, 1));
    std::snprintf(buffer, TABLE_NAME_SIZE, "%s", name.c_str());
    table_names[table_count++] = buffer;
  }
}

void table_load_catalogue() {
  table_free_catalogue();
  std::error_code failure;
  std::filesystem::path remembered = std::filesystem::current_path(failure);
  std::filesystem::current_path(plat_resolve_path("data/tables"), failure);
  if (failure) {
    table_print("the folder data/tables cannot be opened: no tables");
    return;
  }
  table_list_folders();
  std::filesystem::current_path(remembered, failure);

  int row = 0;
  while (row < table_count) {
    table_make_cache_folder(row);
    if (table_read_row(row)) {
      row++;
    } else {
      table_drop_row(row);
    }
  }
  table_sort_rows();
  table_refuse_duplicates();
  table_spread_rows();
  for (row = 0; row < table_count; row++) {
    if (table_names[row] && table_numbers[row] >= TABLE_FIRST_SCRIPTED) table_compile_rules(row);
  }
}

// An empty row holds number 0; every table's number is at least 1.
bool table_in_catalogue(int table) {
  return table >= 1 && table <= table_count && table_numbers[table - 1] > 0;
}

const TableRecord* table_record(int table) {
  return table_in_catalogue(table) ? &table_records[table - 1] : nullptr;
}

int table_next_in_catalogue(int table, int step) {
  if (table_count <= 0) return 0;
  int next = table;
  for (int tries = 0; tries < table_count; tries++) {
    next += step < 0 ? -1 : 1;
    if (next > table_count) next = 1;
    if (next < 1) next = table_count;
    if (table_in_catalogue(next)) return next;
  }
  return table;
}

bool table_has_pushed_body(int table) {
  const TableRecord* record = table_record(table);
  return record && record->pushed_body_path >= 0 && record->pushed_body_path < TABLE_PATH_COUNT;
}

void table_free_catalogue() {
  for (int row = 0; row < TABLE_FOLDER_CAPACITY; row++) {
    std::free(table_names[row]);
    std::free(table_records[row].title);
    table_names[row] = nullptr;
    table_records[row] = TableRecord{};
  }
  table_count = 0;
}
