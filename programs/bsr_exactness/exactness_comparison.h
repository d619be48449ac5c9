// What --compare of two exactness records finds, row by row: what each
// says of the row, and whether they say the same; and the fields of the
// machines and runs that differ. The table, CSV and JSON are drawn from it.
#ifndef BSR_EXACTNESS_EXACTNESS_COMPARISON_H
#define BSR_EXACTNESS_EXACTNESS_COMPARISON_H

#include <optional>
#include <string>
#include <vector>

#include "driver/records/exactness_record.h"
#include "driver/records/record.h"

// Apart from the other tool's comparison, whose rows have other fields.
namespace exactness_comparison {

// What a record says of a row, as one line's fields: the wrong counts, the
// first wrong input and what it gives, what 0 gives.
struct Said {
    std::string below, from, first, zero;
    bool operator==(const Said&) const = default;
};

struct Compared {
    std::string name;
    std::optional<Said> old_said, new_said;
    std::string verdict;  // same, differs, only in old, only in new
};

// Every row of either side, matched through a hash of the names.
std::vector<Compared> compare(const ExactnessRecord& a, const ExactnessRecord& b);

ComparedSide side_of(const ExactnessRecord& record);

// The fields of the two machines and runs that differ.
std::vector<Difference> differences(const ExactnessRecord& a, const ExactnessRecord& b);

}  // namespace exactness_comparison

#endif
