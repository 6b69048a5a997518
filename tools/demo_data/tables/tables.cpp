// The list of demo tables: a new table is its model file and one line here.
#include <iterator>

#include "tools/demo_data/tables/demo_tables.h"

namespace {

using TableMaker = TableModel (*)();
constexpr TableMaker TABLE_MAKERS[] = {demo_table1, demo_table2, demo_table3, demo_table4};
static_assert(std::size(TABLE_MAKERS) == DEMO_TABLE_COUNT,
              "DEMO_TABLE_COUNT in table_model.h counts the tables listed here");

}  // namespace

std::vector<TableModel> demo_tables() {
  std::vector<TableModel> models;
  for (TableMaker make : TABLE_MAKERS) models.push_back(make());
  return models;
}
