#include "library_calls.h"

#include <algorithm>

#include "driver/measuring/call_timing.h"
#include "driver/platform/text.h"

namespace {

const RowStats* row_named(const std::vector<RowStats>& rows, const std::string& name) {
    for (const RowStats& row : rows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// The first compiler's loop for baseline x86-64 of the width in the record.
const RowStats* baseline_loop(const std::vector<RowStats>& rows, unsigned lane_bits) {
    for (const RowStats& row : rows) {
        if (row.compiler_loop() && row.loop.level == 1 && row.lane_bits == lane_bits) return &row;
    }
    return nullptr;
}

// How many times `row`'s array~ is `other`'s: "0.99", "-" without both.
std::string times(const RowStats& row, const RowStats* other) {
    if (other == nullptr || !row.array_measured || !other->array_measured || other->array <= 0) return "-";
    return formatted("%.2f", row.array / other->array);
}

// A dispatcher's line: its name, the row it calls, its array~, that over
// the row's and over the loop's, and its cost a call on each of
// call_elements ("-" where not timed).
std::vector<std::string> dispatcher_cells(const std::vector<RowStats>& rows, const RowStats& row,
                                          const RowStats* loop) {
    std::vector<std::string> line{row.name, row.calls.empty() ? "-" : row.calls, with_interval(row.array, row.array_ci),
                                  times(row, row_named(rows, row.calls)), times(row, loop)};
    for (std::size_t elements : call_elements) {
        const auto call = std::find_if(row.per_call.begin(), row.per_call.end(),
                                       [&](const PerCall& c) { return c.elements == elements; });
        line.push_back(call != row.per_call.end() ? with_interval(call->cycles, call->cycles_ci) : "-");
    }
    return line;
}

// The dispatchers' table: its head, a line per dispatcher, each column as
// wide as its widest cell.
struct DispatcherTable {
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> width{};

    // The columns `which` of one line, the first two left-aligned.
    std::string line_text(const std::vector<std::string>& line, const std::vector<std::size_t>& which) const {
        std::string text;
        for (std::size_t c : which) {
            const int w = static_cast<int>(width[c]);
            text += c < 2 ? formatted("%-*s  ", w, line[c].c_str()) : formatted("%*s  ", w, line[c].c_str());
        }
        return text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
    }
    std::string text(const std::vector<std::size_t>& which) const {
        std::string out = line_text(head, which);
        for (const auto& line : cells) out += line_text(line, which);
        return out;
    }
};

DispatcherTable dispatcher_table(std::vector<std::vector<std::string>> cells) {
    DispatcherTable table{.head = {"dispatcher", "calls", "array~", "x it", "x loop"}, .cells = std::move(cells)};
    for (std::size_t elements : call_elements) table.head.push_back(std::to_string(elements) + " elements");
    table.width.resize(table.head.size());
    for (std::size_t c = 0; c < table.head.size(); ++c) {
        table.width[c] = table.head[c].size();
        for (const auto& line : table.cells) table.width[c] = std::max(table.width[c], line[c].size());
    }
    return table;
}

// The whole table, or, too wide with long row names, the costs per call
// in a table of their own.
std::string fitted_text(const DispatcherTable& table) {
    std::vector<std::size_t> all(table.head.size());
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = c;
    const bool fits = std::all_of(table.cells.begin(), table.cells.end(), [&](const std::vector<std::string>& line) {
        return table.line_text(line, all).size() <= output_columns + 1;
    });
    if (fits) return table.text(all);
    return table.text({0, 1, 2, 3, 4}) + "core cycles a call:\n" + table.text({0, 5, 6, 7});
}

// ", with BSR_MAX_LEVEL set (at AVX2)": where the dispatchers ran under a
// cap, so that their figures are not read as the machine's own level's.
std::string cap_text(const std::vector<RowStats>& rows) {
    for (const RowStats& row : rows) {
        if (row.dispatcher() && !row.capped_at.empty()) return ", with BSR_MAX_LEVEL set (at " + row.capped_at + ")";
    }
    return "";
}

}  // namespace

std::string dispatcher_lines(const std::vector<RowStats>& rows, const std::vector<unsigned>& widths) {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> loops;
    for (const RowStats& row : rows) {
        if (!row.dispatcher() || !row.array_measured) continue;
        if (!widths.empty() && std::find(widths.begin(), widths.end(), row.lane_bits) == widths.end()) continue;
        const RowStats* loop = baseline_loop(rows, row.lane_bits);
        if (loop != nullptr) loops.push_back(loop->name);
        cells.push_back(dispatcher_cells(rows, row, loop));
    }
    if (cells.empty()) return "";
    std::string out = "bsr::highest_bits (bsr/dispatch.h), the row it calls on this machine" + cap_text(rows) + ":\n" +
                      fitted_text(dispatcher_table(std::move(cells)));
    const std::string loop_names = loops.empty() ? "" : " (" + joined(loops) + ")";
    out += wrapped("x it: array~ over that of the row it calls; x loop: over that of the compiler's loop for "
                   "baseline x86-64" + loop_names + ", what a caller gets without the dispatch; "
                   "elements: core cycles a call on an array of so many",
                   output_columns, "  ");
    return out;
}
