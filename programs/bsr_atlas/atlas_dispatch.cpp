#include "atlas_dispatch.h"

#include <algorithm>

#include "atlas_report.h"
#include "dispatch_choice.h"
#include "machine.h"
#include "microarchitecture.h"
#include "text.h"

namespace {

// The highest level of one value whose code runs where `vectors` does
// (LZCNT from AVX2 on).
const Level* one_value_level(const Level& vectors) {
    const Level* highest = nullptr;
    for (const Level& level : levels()) {
        if (level.scalar && runs_at(level.features, vectors)) highest = &level;
    }
    return highest;
}

// The width of the values a method of one value scans: a narrower
// element is widened to it.
unsigned one_value_bits(unsigned lane_bits) { return lane_bits == 64 ? 64 : 32; }

std::string lane_type(unsigned register_bits) {
    switch (register_bits) {
        case 32: return "std::uint32_t";
        case 64: return "std::uint64_t";
        case 128: return "__m128i";
        case 256: return "__m256i";
        default: return "__m512i";
    }
}

// GCC's target of `needs`: the extensions that no other of them implies.
std::string target_of(Features needs) {
    std::vector<std::string> names;
    for (unsigned bit = 0; bit < 32; ++bit) {
        const Features f = Features{1} << bit;
        if ((needs & f) == 0) continue;
        bool implied = false;
        for (unsigned other = 0; other < 32; ++other) {
            const Features g = Features{1} << other;
            implied = implied || (g != f && (needs & g) != 0 && (with_implied(g) & f) != 0);
        }
        if (implied) continue;
        for (const std::string& name : target_names(f)) names.push_back(name);
    }
    return names.empty() ? "sse2" : joined(names, ",");
}

// The row the library calls for a pick: the pick itself where it calls a
// function of bitscan.h, else its bitscan.h twin among `ordered`, else the
// first of `ordered` that calls one; null where none does.
const Method* callable(const Method& pick, const std::vector<const Method*>& ordered) {
    if (!pick.facts().function.empty()) return &pick;
    for (const Method* m : ordered) {
        if (!m->facts().function.empty() && m->facts().twin == pick.name) return m;
    }
    for (const Method* m : ordered) {
        if (!m->facts().function.empty()) return m;
    }
    return nullptr;
}

DispatchLine line_of(const Method& row, unsigned lane_bits, const Level& level, bool one_value,
                     std::string why) {
    return {.lane_bits = lane_bits,
            .level = level.token,
            .one_value = one_value,
            .row = row.name,
            .function = row.facts().function,
            .lane_type = lane_type(row.facts().register_bits),
            .target = target_of(row.requirement),
            .zero = zero_text(row),
            .why = std::move(why)};
}

// ---- one machine ----

// Of a pick that differs by state: " at rest; while shared ROW, 9.20 ±0.30".
std::string by_state_text(const Pick& pick) {
    if (!pick.while_shared) return "";
    const StateFigure& then = pick.while_shared->figure;
    return " at rest; while shared " + pick.while_shared->method->name + ", " + with_interval(then.median, then.interval);
}

struct Chosen {
    const Method* row = nullptr;  // what the library calls
    std::string why;
};

// The batch pick of one machine at `level` for `lane_bits`, by the row
// the library calls.
Chosen atlas_choice(const Atlas& atlas, const Level& level, unsigned lane_bits) {
    const LevelVerdict* verdict = nullptr;
    for (const LevelVerdict& v : atlas.verdict) {
        if (v.level == &level && v.lane_bits == lane_bits) verdict = &v;
    }
    if (verdict == nullptr || verdict->throughput.method == nullptr) return {};
    std::vector<const Method*> ordered;
    for (const Method& m : atlas.methods) {
        if (m.exact() && m.batch() && !m.compiler_loop() && !m.dispatcher() && m.lane_bits() == lane_bits &&
            m.facts().scalar() == level.scalar && runs_at(m.requirement, level)) {
            ordered.push_back(&m);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Method* a, const Method* b) { return *a->batch() > *b->batch(); });
    const Pick& chosen = verdict->throughput;
    const Method& pick = *chosen.method;
    return {callable(pick, ordered), pick.name + ", " + batch_text(pick) + " lanes/cycle" + by_state_text(chosen)};
}

// ---- a fleet ----

struct FleetChosen {
    const FleetCandidate* row = nullptr;
    std::string why;
};

const FleetCandidate* candidate_named(const FleetPick& pick, const std::string& row) {
    for (const FleetCandidate& c : pick.ranked) {
        if (c.row == row) return &c;
    }
    return nullptr;
}

FleetChosen fleet_choice(const Fleet& fleet, const Level& level, unsigned lane_bits) {
    for (const FleetVerdict& v : fleet.verdict) {
        if (v.level != &level || v.lane_bits != lane_bits || v.batch.pick() == nullptr) continue;
        std::vector<const Method*> ordered;
        for (const FleetCandidate& c : v.batch.ranked) ordered.push_back(c.on.front().method);
        const FleetCandidate& pick = *v.batch.pick();
        const Method* row = callable(*pick.on.front().method, ordered);
        if (row == nullptr) return {};
        return {candidate_named(v.batch, row->name),
                pick.row + formatted(", at worst %.2fx a machine's best (", pick.worst().ratio) +
                    pick.worst().machine->name + ")"};
    }
    return {};
}

// Whether `one` does more lanes per cycle than `vectors` on every machine
// that `vectors` was timed on.
bool faster_everywhere(const FleetCandidate& one, const FleetCandidate& vectors) {
    for (const OnMachine& v : vectors.on) {
        const auto there = std::find_if(one.on.begin(), one.on.end(),
                                        [&](const OnMachine& o) { return o.machine == v.machine; });
        if (there == one.on.end() || there->figure <= v.figure) return false;
    }
    return true;
}

std::optional<std::vector<DispatchLine>> complete(std::vector<DispatchLine> lines, std::string* problem) {
    for (unsigned bits : lane_widths) {
        const bool at_x86_64 = std::any_of(lines.begin(), lines.end(), [&](const DispatchLine& l) {
            return l.lane_bits == bits && l.level == bsr::dispatch_detail::dispatch_levels().front().token;
        });
        if (!at_x86_64) {
            *problem = "no method right for every nonzero " + std::to_string(bits) +
                       "-bit input runs at x86-64 in these records: the table needs one at every width";
            return std::nullopt;
        }
    }
    return lines;
}

std::string machine_text(const Machine& m) {
    const bool known = !m.microarchitecture.empty() && m.microarchitecture != unknown_microarchitecture;
    return printable(m.brand.empty() ? m.vendor : m.brand) + (known ? " (" + printable(m.microarchitecture) + ")" : "");
}

// The table's lines, a lane width and level at a time: the batch pick of
// vectors there, or that of one value where `values_win` (one machine's
// rule or a fleet's) says it does more; `row_of` gives the row the
// library calls.
template <typename Choose, typename ValuesWin, typename RowOf>
std::optional<std::vector<DispatchLine>> table_lines(Choose choose, ValuesWin values_win, RowOf row_of,
                                                     std::string* problem) {
    std::vector<DispatchLine> lines;
    for (unsigned bits : lane_widths) {
        for (const Level& vectors : bsr::dispatch_detail::dispatch_levels()) {
            const Level* values = one_value_level(vectors);
            if (values == nullptr) continue;
            const auto v = choose(vectors, bits);
            const auto s = choose(*values, one_value_bits(bits));
            const bool one_value = s.row != nullptr && (v.row == nullptr || values_win(*s.row, *v.row));
            const auto& chosen = one_value ? s : v;
            if (chosen.row == nullptr) continue;
            lines.push_back(line_of(row_of(*chosen.row), bits, vectors, one_value, chosen.why));
        }
    }
    return complete(std::move(lines), problem);
}

}  // namespace

std::optional<std::vector<DispatchLine>> dispatch_lines(const Atlas& atlas, std::string* problem) {
    return table_lines([&](const Level& level, unsigned bits) { return atlas_choice(atlas, level, bits); },
                       [](const Method& one, const Method& vectors) { return *one.batch() > *vectors.batch(); },
                       [](const Method& row) -> const Method& { return row; }, problem);
}

std::optional<std::vector<DispatchLine>> dispatch_lines(const Fleet& fleet, std::string* problem) {
    return table_lines([&](const Level& level, unsigned bits) { return fleet_choice(fleet, level, bits); },
                       faster_everywhere,
                       [](const FleetCandidate& row) -> const Method& { return *row.on.front().method; }, problem);
}

std::vector<std::string> dispatch_sources(const Atlas& atlas) {
    return {machine_text(atlas.stats.machine) + ", timed " + printable(atlas.stats.run.date) + ", checked " +
            printable(atlas.exactness.date)};
}

std::vector<std::string> dispatch_sources(const Fleet& fleet) {
    std::vector<std::string> sources;
    for (const FleetMachine& m : fleet.machines) {
        sources.push_back(printable(m.name) + ": " + machine_text(m.atlas->stats.machine) + ", timed " +
                          printable(m.atlas->stats.run.date));
    }
    return sources;
}

std::string dispatch_header(const std::vector<DispatchLine>& lines, const std::vector<std::string>& sources) {
    std::string out =
        "// The methods of bsr::highest_bits (bsr/dispatch.h), one per lane width and level of\n"
        "// x86-64: the most lanes per cycle over an array among those right for every nonzero\n"
        "// input, each by the row of its bsr/bitscan.h function; a method of one value (VALUES)\n"
        "// on each element where it does more, or no vector method runs. Written by\n"
        "// bsr_atlas --format dispatch (docs/dispatch.md) from the records of\n";
    for (const std::string& source : sources) out += "//   " + source + "\n";
    out += "//\n"
           "// BSR_DISPATCH_PICK(lane bits, level, LANES or VALUES, row, function, register,\n"
           "//                   target, what the function gives for 0)\n";
    for (const DispatchLine& l : lines) {
        out += "\n// " + std::to_string(l.lane_bits) + "-bit elements at " + l.level + ": " +
               (l.one_value ? "one value at a time, " : "") + l.why + "\n";
        out += "BSR_DISPATCH_PICK(" + std::to_string(l.lane_bits) + ", " + l.level + ", " +
               (l.one_value ? "VALUES" : "LANES") + ", " + l.row + ", " + l.function + ", " + l.lane_type +
               ", \"" + l.target + "\", \"" + l.zero + "\")\n";
    }
    return out;
}
