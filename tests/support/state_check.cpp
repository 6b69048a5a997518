// The listener behind VELLORAN_STATE_CHECK: copies each registered section when the test program
// starts (after every global's initialiser has run) and compares it after each test's reset. A
// difference is reported as a failure of that test, naming the globals it lies in.
#include "tests/support/state_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace state_check {
namespace {

struct Held {
  Section section;
  std::vector<unsigned char> start;
};

// The sanitizer keeps redzones between globals; the section is read as plain bytes.
__attribute__((no_sanitize_address)) std::vector<unsigned char> copy_bytes(
    const unsigned char* begin, const unsigned char* end) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(end - begin));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = begin[i];
  return bytes;
}

// The program's own symbols by address, read with nm only when a difference is reported: the
// executable is position-independent, so addresses are taken relative to the section's start.
std::map<std::uintptr_t, std::string> symbols_from(const Section& section) {
  std::map<std::uintptr_t, std::string> symbols;
  char program[4096];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return symbols;
  program[length] = '\0';
  std::string command =
      std::string(VELLORAN_NM) + " -C --defined-only '" + program + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return symbols;
  std::map<std::uintptr_t, std::string> all;
  std::uintptr_t start = 0;
  bool start_found = false;
  const std::string start_name = std::string("__start_velloran_state_") + section.prefix;
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::istringstream words(line);
    std::string address, type, name;
    if (!(words >> address >> type)) continue;
    std::getline(words >> std::ws, name);
    std::uintptr_t value = std::stoull(address, nullptr, 16);
    if (name == start_name) {
      start = value;
      start_found = true;
    }
    all[value] = name;
  }
  pclose(pipe);
  if (!start_found) return symbols;
  for (const auto& [value, name] : all) {
    if (value >= start) symbols[value - start] = name;
  }
  return symbols;
}

std::string describe(const Section& section, const std::vector<std::size_t>& offsets) {
  std::map<std::uintptr_t, std::string> symbols = symbols_from(section);
  std::ostringstream text;
  std::string last;
  int named = 0;
  for (std::size_t offset : offsets) {
    std::string name = "offset " + std::to_string(offset);
    auto after = symbols.upper_bound(offset);
    if (after != symbols.begin()) {
      --after;
      name = after->second + " (+" + std::to_string(offset - after->first) + ")";
      if (after->second == last) continue;
      last = after->second;
    }
    text << "\n  " << name;
    if (++named == 20) {
      text << "\n  ...";
      break;
    }
  }
  return text.str();
}

class Listener : public testing::EmptyTestEventListener {
 public:
  std::vector<Held> held;

  void OnTestProgramStart(const testing::UnitTest&) override {
    for (Held& entry : held) entry.start = copy_bytes(entry.section.begin, entry.section.end);
  }

  void OnTestEnd(const testing::TestInfo&) override {
    for (const Held& entry : held) {
      entry.section.reset();
      std::vector<unsigned char> now = copy_bytes(entry.section.begin, entry.section.end);
      std::vector<std::size_t> offsets;
      for (std::size_t i = 0; i < now.size() && i < entry.start.size(); ++i) {
        if (now[i] != entry.start[i]) offsets.push_back(i);
      }
      if (!offsets.empty()) {
        ADD_FAILURE() << entry.section.prefix << "_reset_state() left " << offsets.size()
                      << " bytes of the " << entry.section.prefix
                      << " state unlike their start values, in:"
                      << describe(entry.section, offsets);
      }
    }
  }
};

Listener* listener() {
  static Listener* const instance = [] {
    auto* made = new Listener;
    testing::UnitTest::GetInstance()->listeners().Append(made);
    return made;
  }();
  return instance;
}

}  // namespace

bool add(const Section& section) {
  listener()->held.push_back({section, {}});
  return true;
}

}  // namespace state_check
