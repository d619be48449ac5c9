#include "exactness_report.h"

#include "driver/measuring/sweep.h"
#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "driver/registry/run_table.h"

namespace {

// The rows of one lane width, under a header of their own: the halves
// split at their top bit; for 64-bit lanes whether every input of the
// range was checked ("all") or a sweep beyond it too ("swept").
std::string table_of_width(const ExactnessRecord& record, unsigned lane_bits, int w) {
    const bool wide = lane_bits == 64;
    const std::string top = top_bit_text(lane_bits);
    const int first_width = wide ? 18 : 11;
    std::string out = formatted("%-*s %12s %13s %s%*s %6s %7s %10s\n", w, "row", ("wrong < " + top).c_str(),
                                ("wrong >= " + top).c_str(), wide ? "inputs " : "", first_width,
                                "first wrong", "gives", "0 gives", "checked");
    for (const RowReport& r : record.rows) {
        if (r.lane_bits != lane_bits) continue;
        if (!r.missing.empty()) {
            out += formatted("%-*s %12s  %s\n", w, r.name.c_str(), "n/a", unavailable_note(r.missing).c_str());
            continue;
        }
        const RowCheck& c = r.check;
        if (c.not_checked) {
            out += wrapped(formatted("%-*s %12s  (%s)", w, r.name.c_str(), "not checked", c.not_checked->c_str()),
                           output_columns, "    ");
            continue;
        }
        if (c.crashed) {
            out += wrapped(formatted("%-*s %12s  (%s)", w, r.name.c_str(), "crashed", crash_text(*c.crashed).c_str()),
                           output_columns, "    ");
            continue;
        }
        const std::string first = c.first ? input_text(c.first->x, lane_bits) : "-";
        const std::string gives = c.first ? lane_text(c.first->gives) : "-";
        // A result from the check cache says the day of its check.
        const std::string checked = r.from_cache ? r.checked_on.substr(0, 10) : "now";
        out += formatted("%-*s %12llu %13llu %s%*s %6s %7s %10s\n", w, r.name.c_str(),
                         static_cast<unsigned long long>(c.wrong.below_top_bit),
                         static_cast<unsigned long long>(c.wrong.from_top_bit),
                         wide ? (c.swept > 0 ? "swept  " : "all    ") : "", first_width, first.c_str(),
                         gives.c_str(), zero_text(c, "-").c_str(), checked.c_str());
    }
    return out;
}

// Whether the row's check tried each input in one lane of a register of
// several: a fault of one lane alone may have passed it by.
bool tried_in_one_lane(const RowReport& r) {
    return r.missing.empty() && !r.check.not_checked && !r.check.crashed && !r.check.every_lane &&
           lanes_in_register(r) > 1;
}

// What the table says under its foot of the lanes: the first wrong inputs
// wrong in some lanes of their register and right in the others, and the
// rows that tried each input in one lane only.
std::string lanes_lines(const ExactnessRecord& record) {
    std::string out;
    bool one_lane = false;
    for (const RowReport& r : record.rows) {
        one_lane = one_lane || tried_in_one_lane(r);
        const std::optional<WrongInput>& first = r.check.first;
        const std::size_t lanes = lanes_in_register(r);
        if (!first || first->lanes == 0 || first->lanes == all_lanes(lanes) || found_earlier(r, first->x)) {
            continue;  // the common case, or one the earlier faults' lines name
        }
        const std::string line =
            formatted("%s: %s gives %s in %s of %zu, right in the others", r.name.c_str(),
                      input_text(first->x, r.lane_bits).c_str(), lane_text(first->gives).c_str(),
                      lanes_text(first->lanes, lanes).c_str(), lanes);
        out += wrapped((out.empty() ? "lanes:   " : "         ") + line, output_columns, "           ");
    }
    if (one_lane) {
        out += "one lane: rows of 32-bit and 64-bit lanes tried each input in one lane of their register, beside\n"
               "          its neighbours; --every-lane tries each in every lane (a pass per lane)\n";
    }
    return out;
}

// The faults that earlier checks of the same code on this processor found
// and the rows' own checks did not see.
std::string earlier_lines(const ExactnessRecord& record) {
    std::string out;
    for (const RowReport& r : record.rows) {
        for (const EarlierFault& fault : r.earlier_faults) {
            if (out.empty()) {
                out = "earlier: wrong inputs that other checks of the same code on this processor found (kept in the\n"
                      "         check cache) and the row's own check did not see; counted in its figures where that\n"
                      "         check found none below them\n";
            }
            out += wrapped("         " + r.name + ": " + earlier_fault_text(fault, r), output_columns, "           ");
        }
    }
    return out;
}

std::string as_table(const ExactnessRecord& record) {
    std::vector<const char*> names;
    for (const RowReport& r : record.rows) names.push_back(r.name.c_str());
    const int w = column_width(names);
    std::string out;
    bool swept = false, narrow = false;
    for (unsigned lane_bits : lane_widths_of(record)) {
        narrow = narrow || lane_bits < 32;
        if (!out.empty()) out += "\n";
        out += table_of_width(record, lane_bits, w);
        for (const RowReport& r : record.rows) swept = swept || r.check.swept > 0;
    }
    out += "wrong: results that are not the index of the highest set bit, among the\n"
           "       inputs of " + range_text(record.range) + "; 0 is counted apart\n";
    if (narrow) {
        out += "       (8-bit and 16-bit lanes: every input of the width, in every lane)\n";
    }
    if (swept) {
        out += formatted("swept: and %llu inputs of 64 bits beyond 2^32, every class that decides a\n"
                         "       rounding (docs/exactness.md, \"The 64-bit sweep\"); 2^64 are too many to run\n",
                         static_cast<unsigned long long>(sweep_size(full_sweep)));
    }
    out += lanes_lines(record);
    out += earlier_lines(record);
    std::size_t cached = 0;
    for (const RowReport& r : record.rows) cached += r.from_cache;
    if (cached > 0) {
        out += formatted("checked: the day of a row's check; %zu rows came from the check cache of this machine\n"
                         "         and build (--recheck checks them again)\n",
                         cached);
    }
    out += describe_for_table("bsr_exactness", record.machine);
    out += formatted("run:     %s, %u %s, %.1f s (%.1f s of processor time)\n",
                     record.date.c_str(), record.threads,
                     record.threads == 1 ? "thread" : "threads", record.seconds,
                     record.cpu_seconds);
    return out;
}

std::string as_csv(const ExactnessRecord& record) {
    // The wrong counts split at the lane's top bit: 2^31, or 2^63 where
    // lane_bits is 64.
    // Then why a row was not checked (a text in quotes), whether each
    // input was tried in every lane of the register, the lanes its first
    // wrong input is wrong in where it was ("3", "0 1 2 3"), and the wrong
    // inputs that earlier checks found and this one did not see.
    std::string out =
        "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives,needs,"
        "crashed,lane_bits,coverage,inputs_checked,not_checked,every_lane,first_wrong_lanes,earlier_faults\n";
    for (const RowReport& r : record.rows) {
        if (!r.missing.empty()) {
            out += formatted("%s,,,,,,%s,,%u,,,,,,\n", r.name.c_str(), r.missing.c_str(), r.lane_bits);
            continue;
        }
        if (r.check.not_checked) {
            std::string quoted;
            for (char ch : *r.check.not_checked) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            out += formatted("%s,,,,,,,,%u,,,\"%s\",,,\n", r.name.c_str(), r.lane_bits, quoted.c_str());
            continue;
        }
        if (r.check.crashed) {
            out += formatted("%s,,,,,,,%s,%u,,,,,,\n", r.name.c_str(), crash_text(*r.check.crashed).c_str(),
                             r.lane_bits);
            continue;
        }
        const RowCheck& c = r.check;
        const std::string first = c.first ? input_text(c.first->x, r.lane_bits) + "," + lane_text(c.first->gives) : ",";
        std::string lanes, earlier;
        for (const unsigned lane : lane_numbers(c.first ? c.first->lanes : 0)) {
            if (!lanes.empty()) lanes += ' ';
            lanes += std::to_string(lane);
        }
        for (const EarlierFault& fault : r.earlier_faults) {
            if (!earlier.empty()) earlier += ' ';
            earlier += input_text(fault.input.x, r.lane_bits);
        }
        out += formatted("%s,%llu,%llu,%s,%s,,,%u,%s,%llu,,%s,%s,%s\n", r.name.c_str(),
                         static_cast<unsigned long long>(c.wrong.below_top_bit),
                         static_cast<unsigned long long>(c.wrong.from_top_bit), first.c_str(),
                         zero_text(c, "").c_str(), r.lane_bits, c.swept > 0 ? "sweep" : "all",
                         static_cast<unsigned long long>(checked_inputs(record.range, r)),
                         c.every_lane ? "yes" : "no", lanes.c_str(), earlier.c_str());
    }
    return out;
}

}  // namespace

std::string format_wrong_list(const WrongList& list, unsigned lane_bits, std::size_t lanes) {
    std::string out;
    for (const WrongInput& wrong : list.inputs) {
        out += input_text(wrong.x, lane_bits) + " " + lane_text(wrong.gives);
        // Named where the input is wrong in some lanes and right in others.
        if (wrong.lanes != 0 && wrong.lanes != all_lanes(lanes)) out += " in " + lanes_text(wrong.lanes, lanes);
        out += "\n";
    }
    if (list.total > list.inputs.size()) {
        out += formatted("... and %llu more\n",
                         static_cast<unsigned long long>(list.total - list.inputs.size()));
    }
    return out;
}

std::string format_exactness(const ExactnessRecord& record, OutputFormat format) {
    switch (format) {
        case OutputFormat::csv: return as_csv(record);
        case OutputFormat::json: return exactness_json_text(record);
        default: return as_table(record);
    }
}
