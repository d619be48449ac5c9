// Compiled by a test with BSR_ROWS_FILE naming a fixture: the registry's
// own check of its rows' names against their banks (row_names.h).
#include "driver/registry/row_names.h"
