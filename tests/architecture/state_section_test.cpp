// Every writable global of a library that keeps a state section lies in that section: read from
// the symbol tables of the library's archive, any data object in .data or .bss (or their
// sub-sections, but for the read-only-after-relocation ones) outside velloran_state_<prefix> is a
// global that the library's reset cannot know of. Thread-local scratch is not checked: it cannot
// share a section with the others. And no file of such a library but its state file runs code at
// start-up, so that the copy of the start values the state file takes last sees every one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct StateLibrary {
  std::string name;
  std::string prefix;
  std::string archive;
};

std::vector<StateLibrary> read_state_libraries() {
  std::vector<StateLibrary> libraries;
  std::ifstream in(VELLORAN_STATE_LIST);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    StateLibrary library;
    words >> kind >> library.name >> library.prefix;
    std::getline(words >> std::ws, library.archive);
    if (kind == "state") libraries.push_back(library);
  }
  return libraries;
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Objects that are not the library's own globals: the address sanitizer's one-definition markers,
// and the callback records that vorbisfile.h defines in every file including it.
bool is_outside_object(const std::string& name) {
  return starts_with(name, "__odr_asan") || starts_with(name, "OV_CALLBACKS_");
}

bool is_writable_data(const std::string& section) {
  if (starts_with(section, ".data.rel.ro")) return false;
  // The compiler's reference to the exception personality routine, one per object file.
  if (starts_with(section, ".data.rel.local.DW.ref.")) return false;
  return section == ".data" || section == ".bss" || starts_with(section, ".data.") ||
         starts_with(section, ".bss.");
}

struct Symbol {
  std::string object;
  std::string section;
  std::string name;
};

// The lines objdump prints for an archive with these options; *read says whether it ran.
std::vector<std::string> objdump_lines(const std::string& options, const std::string& archive,
                                       bool* read) {
  std::vector<std::string> lines;
  std::string command = std::string(VELLORAN_OBJDUMP) + " " + options + " '" + archive + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  *read = pipe != nullptr;
  if (!pipe) return lines;
  char buffer[8192];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  *read = pclose(pipe) == 0 && *read;
  return lines;
}

// The object file an objdump header line "<file>.o:     file format ..." starts, or "".
std::string object_of_header(const std::string& line) {
  std::size_t format = line.find(":     file format");
  return format == std::string::npos ? "" : line.substr(0, format);
}

// The data objects of an archive from "objdump -t": per object file a header line and symbol
// lines "<address> <7 flag columns> <section>\t<size> <name>", where the flag column 6 is 'O' for
// a data object.
std::vector<Symbol> data_objects(const std::string& archive, bool* read) {
  std::vector<Symbol> symbols;
  std::string object;
  for (const std::string& line : objdump_lines("-t -C", archive, read)) {
    if (!object_of_header(line).empty()) {
      object = object_of_header(line);
      continue;
    }
    std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0 || line.size() < space + 9) continue;
    if (line.find_first_not_of("0123456789abcdef") != space) continue;
    std::string flags = line.substr(space + 1, 7);
    std::size_t tab = line.find('\t', space + 9);
    if (tab == std::string::npos || flags[6] != 'O') continue;
    Symbol symbol;
    symbol.object = object;
    symbol.section = line.substr(space + 9, tab - space - 9);
    std::istringstream rest(line.substr(tab + 1));
    std::string size;
    rest >> size;
    std::getline(rest >> std::ws, symbol.name);
    symbols.push_back(symbol);
  }
  return symbols;
}

// The object files of an archive that run code of their own before main, from the section
// headers of "objdump -h" (lines " <index> <name> <size> ..."): a dynamic initialiser or a
// start-up routine lands in .init_array (or .ctors); the sanitizers' and the fuzzer's own
// start-up code has a priority, and a section name of its own (.init_array.<priority>).
std::vector<std::string> objects_with_start_up_code(const std::string& archive, bool* read) {
  std::vector<std::string> objects;
  std::string object;
  for (const std::string& line : objdump_lines("-h", archive, read)) {
    if (!object_of_header(line).empty()) object = object_of_header(line);
    std::istringstream words(line);
    std::string index, name;
    words >> index >> name;
    if ((name == ".init_array" || name == ".ctors") &&
        (objects.empty() || objects.back() != object))
      objects.push_back(object);
  }
  return objects;
}

TEST(StateSectionTest, EveryWritableGlobalOfAStateLibraryLiesInItsSection) {
  std::vector<StateLibrary> libraries = read_state_libraries();
  for (const StateLibrary& library : libraries) {
    bool read = false;
    std::vector<Symbol> symbols = data_objects(library.archive, &read);
    ASSERT_TRUE(read) << "objdump could not read " << library.archive;
    const std::string own = "velloran_state_" + library.prefix;
    int in_section = 0;
    std::string outside;
    for (const Symbol& symbol : symbols) {
      if (symbol.section == own) {
        ++in_section;
      } else if (is_writable_data(symbol.section) && !is_outside_object(symbol.name)) {
        outside += "\n  " + symbol.object + ": " + symbol.name + " (" + symbol.section + ")";
      }
    }
    EXPECT_TRUE(outside.empty()) << library.name << " has writable globals outside " << own
                                 << ", which " << library.prefix
                                 << "_reset_state() cannot restore:" << outside;
    EXPECT_GT(in_section, 0) << library.name << " keeps nothing in " << own;
  }
}

// A library's reset puts its section back from a copy taken when its state file's globals have
// been initialised: a global of another file whose start value is written at run time could be
// written after that copy.
TEST(StateSectionTest, OnlyTheStateFileOfAStateLibraryRunsCodeAtStartUp) {
  for (const StateLibrary& library : read_state_libraries()) {
    bool read = false;
    std::vector<std::string> objects = objects_with_start_up_code(library.archive, &read);
    ASSERT_TRUE(read) << "objdump could not read " << library.archive;
    const std::string state_file = library.prefix + "_state.cpp.o";
    std::string others;
    for (const std::string& object : objects) {
      if (object != state_file) others += "\n  " + object;
    }
    EXPECT_TRUE(others.empty()) << library.name << " runs code at start-up outside " << state_file
                                << ", which its start values' copy may precede:" << others;
  }
}

}  // namespace
