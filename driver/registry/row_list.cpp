#include "row_list.h"

#include "driver/platform/text.h"
#include "loop_body.h"

std::string format_row_list(const std::vector<const Row*>& rows, const CpuFeatures& features) {
    std::vector<const char*> names;
    for (const Row* row : rows) names.push_back(row->name);
    const int width = column_width(names);
    std::string out = formatted("%-*s %-4s %-13s %-5s %-13s %s\n", width, "row", "bits", "needs", "here",
                                "from", "one step");
    // What a row needs and what its step does wrap under their columns.
    const std::string step_indent(static_cast<std::size_t>(width) + 39, ' ');
    for (const Row* row : rows) {
        const std::string needs = features_text(row->needs);
        std::string line = formatted("%-*s %-4u %-13s", width, row->name, row->lane_bits, needs.c_str());
        if (needs.size() > 13) {
            line += '\n';
            line.append(static_cast<std::size_t>(width) + 19, ' ');
        }
        line += formatted(" %-5s %-13s %s", can_run_row(*row, features) ? "runs" : "n/a", origin_text(row->origin),
                          what_it_does(*row).c_str());
        out += wrapped(line, output_columns, step_indent);
    }
    return out;
}
