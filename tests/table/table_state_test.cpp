// Every test of the table libraries ends with table_reset_state, which must bring the whole state
// section of the table scene back to its bytes at start-up.
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(table);
