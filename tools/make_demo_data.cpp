// velloran_make_data <folder>: writes the project's demo data folder into <folder>/data.
#include <cstdio>

#include "tools/demo_data/data_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  return demo_write_data_folder(argv[1], DEMO_WRITE_IN_PROCESSES) ? 0 : 1;
}
