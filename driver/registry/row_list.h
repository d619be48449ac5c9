// --list: every row, what it needs, whether it runs here, where it comes
// from and what one step does.
#ifndef BSR_LATENCY_DRIVER_ROW_LIST_H
#define BSR_LATENCY_DRIVER_ROW_LIST_H

#include <string>
#include <vector>

#include "run_table.h"

std::string format_row_list(const std::vector<const Row*>& rows, const CpuFeatures& features);

#endif
