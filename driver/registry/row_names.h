// Every row of the rows file (rows.def, or BSR_ROWS_FILE) begins with its
// bank's domain and an underscore, or the file that includes this does
// not compile, naming the row: "sse_" in a ymm bank is a mistake.
#ifndef BSR_LATENCY_DRIVER_REGISTRY_ROW_NAMES_H
#define BSR_LATENCY_DRIVER_REGISTRY_ROW_NAMES_H

#include <string_view>

#include "bank_table.h"

#ifndef BSR_ROWS_FILE
#define BSR_ROWS_FILE "kernels/rows.def"
#endif

constexpr bool named_for_bank(std::string_view row, const Bank& bank) {
    const std::string_view domain = bank.domain;
    return row.size() > domain.size() && row.substr(0, domain.size()) == domain &&
           row[domain.size()] == '_';
}

#define CONSTANT(...)
#define ROW(name, method, bank, lane_bits, ...)                               \
    static_assert(named_for_bank(#name, bank_table::bank),                    \
                  "the row " #name " is in the bank " #bank                   \
                  ", whose rows' names begin with its domain (banks.def) and _");  \
    static_assert(bank_table::bank.scans(lane_bits),                          \
                  "the row " #name " scans lanes its bank's rows may not (banks.def)");
#include BSR_ROWS_FILE
#undef ROW
#undef CONSTANT

#endif
