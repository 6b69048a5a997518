// The list of demo tables.
#include "tools/demo_data/tables/demo_tables.h"

std::vector<TableModel> demo_tables() {
  return {demo_table1(), demo_table2(), demo_table3(), demo_table4()};
}
