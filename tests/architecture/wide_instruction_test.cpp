// The game runs on any x86-64 processor: the instructions of the wider vector extensions (VEX
// encoded, their mnemonics begin with "v") stand only in the functions that are compiled for AVX2
// on purpose and are called only where the processor has it, the sound library's eight-lane
// forms. Read from the disassembly of every library's archive that keeps a state section.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> library_archives() {
  std::vector<std::string> archives;
  std::ifstream in(VELLORAN_STATE_LIST);
  std::string kind, name, prefix, archive;
  while (in >> kind >> name >> prefix && std::getline(in >> std::ws, archive))
    archives.push_back(archive);
  return archives;
}

// The functions of an archive holding a VEX instruction, from "objdump -d": a line
// "<address> <name>:" opens each function, and an instruction line is "<address>:\t<mnemonic> ...".
std::vector<std::string> functions_with_wide_instructions(const std::string& archive, bool* read) {
  std::vector<std::string> found;
  std::string command =
      std::string(VELLORAN_OBJDUMP) + " -d -C --no-show-raw-insn '" + archive + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  *read = pipe != nullptr;
  if (!pipe) return found;
  std::string function;
  bool listed = false;
  char buffer[8192];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (line.size() > 2 && line.compare(line.size() - 3, 3, ">:\n") == 0) {
      function = line.substr(line.find('<'));
      listed = false;
      continue;
    }
    std::size_t tab = line.find(":\t");
    bool wide = tab != std::string::npos && line.compare(tab + 2, 1, "v") == 0;
    if (wide && !listed) {
      found.push_back(function);
      listed = true;
    }
  }
  *read = pclose(pipe) == 0 && *read;
  return found;
}

TEST(WideInstructionTest, OnlyTheEightLaneFormsUseTheWiderVectorInstructions) {
  std::vector<std::string> archives = library_archives();
  ASSERT_FALSE(archives.empty());
  int eight_lane_forms = 0;
  for (const std::string& archive : archives) {
    bool read = false;
    std::vector<std::string> functions = functions_with_wide_instructions(archive, &read);
    ASSERT_TRUE(read) << "objdump could not read " << archive;
    for (const std::string& function : functions) {
      if (function.find("<MusicEightLanes>") != std::string::npos) {
        ++eight_lane_forms;
      } else {
        ADD_FAILURE() << archive << ": " << function;
      }
    }
  }
  EXPECT_GT(eight_lane_forms, 0) << "no eight-lane form found: the disassembly was misread";
}

}  // namespace
