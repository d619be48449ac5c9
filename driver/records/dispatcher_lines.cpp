#include "dispatcher_lines.h"

#include <algorithm>

#include "call_timing.h"
#include "text.h"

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

}  // namespace

std::string dispatcher_lines(const std::vector<RowStats>& rows, const std::vector<unsigned>& widths) {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> loops;
    for (const RowStats& row : rows) {
        if (!row.dispatcher() || !row.array_measured) continue;
        if (!widths.empty() && std::find(widths.begin(), widths.end(), row.lane_bits) == widths.end()) continue;
        const RowStats* loop = baseline_loop(rows, row.lane_bits);
        if (loop != nullptr) loops.push_back(loop->name);
        std::vector<std::string> line{row.name, row.calls.empty() ? "-" : row.calls,
                                      with_interval(row.array, row.array_ci),
                                      times(row, row_named(rows, row.calls)), times(row, loop)};
        for (std::size_t elements : call_elements) {
            const auto call = std::find_if(row.per_call.begin(), row.per_call.end(),
                                           [&](const PerCall& c) { return c.elements == elements; });
            line.push_back(call != row.per_call.end() ? with_interval(call->cycles, call->cycles_ci) : "-");
        }
        cells.push_back(std::move(line));
    }
    if (cells.empty()) return "";
    std::vector<std::string> head{"dispatcher", "calls", "array~", "x it", "x loop"};
    for (std::size_t elements : call_elements) head.push_back(std::to_string(elements) + " elements");
    std::vector<std::size_t> width(head.size());
    for (std::size_t c = 0; c < head.size(); ++c) {
        width[c] = head[c].size();
        for (const auto& line : cells) width[c] = std::max(width[c], line[c].size());
    }
    // The columns `which`, the first two left-aligned.
    const auto row_text = [&](const std::vector<std::string>& line, const std::vector<std::size_t>& which) {
        std::string text;
        for (std::size_t c : which) {
            const int w = static_cast<int>(width[c]);
            text += c < 2 ? formatted("%-*s  ", w, line[c].c_str()) : formatted("%*s  ", w, line[c].c_str());
        }
        return text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
    };
    const auto table = [&](const std::vector<std::size_t>& which) {
        std::string text = row_text(head, which);
        for (const auto& line : cells) text += row_text(line, which);
        return text;
    };
    std::vector<std::size_t> all(head.size());
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = c;
    std::string out = "bsr::highest_bits (bsr/dispatch.h), the row it calls on this machine:\n";
    std::string whole = table(all);
    // Too wide with long row names: the costs per call in a table of their own.
    const bool fits = std::all_of(cells.begin(), cells.end(), [&](const std::vector<std::string>& line) {
        return row_text(line, all).size() <= output_columns + 1;
    });
    if (fits) {
        out += whole;
    } else {
        out += table({0, 1, 2, 3, 4}) + "core cycles a call:\n" + table({0, 5, 6, 7});
    }
    const std::string loop_names = loops.empty() ? "" : " (" + joined(loops) + ")";
    out += wrapped("x it: array~ over that of the row it calls; x loop: over that of the compiler's loop for "
                   "baseline x86-64" + loop_names + ", what a caller gets without the dispatch; "
                   "elements: core cycles a call on an array of so many",
                   output_columns, "  ");
    return out;
}
