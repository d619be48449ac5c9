// What a printed result table must look like, whatever the figures.
#ifndef BSR_LATENCY_TESTS_TABLE_SHAPE_H
#define BSR_LATENCY_TESTS_TABLE_SHAPE_H

#include <map>
#include <string>
#include <vector>

// Row names of the table, in order; the scalar ones come first.
const std::vector<std::string>& expected_row_names();

// Every way in which `lines` differ from header, separator, scalar rows,
// separator, vector rows, each row "%-33s %6.3f", except the rows in
// `unavailable` (name -> extension), which must be marked as needing it.
std::vector<std::string> table_shape_problems(
    const std::vector<std::string>& lines,
    const std::map<std::string, std::string>& unavailable = {});

#endif
