#include "row_list.h"

#include "loop_body.h"
#include "text.h"

std::string format_row_list(const std::vector<const Row*>& rows, const CpuFeatures& features) {
    std::vector<const char*> names;
    for (const Row* row : rows) names.push_back(row->name);
    const int width = column_width(names);
    std::string out = formatted("%-*s %-4s %-13s %-5s %-13s %s\n", width, "row", "bits", "needs", "here",
                                "from", "one step");
    for (const Row* row : rows) {
        out += formatted("%-*s %-4u %-13s %-5s %-13s %s\n", width, row->name, row->lane_bits,
                         features_text(row->needs).c_str(),
                         can_run_row(*row, features) ? "runs" : "n/a", origin_text(row->origin),
                         what_it_does(*row).c_str());
    }
    return out;
}
