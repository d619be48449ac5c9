#include "library_table.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "atlas_report.h"
#include "driver/platform/machine.h"
#include "driver/platform/microarchitecture.h"
#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "library/dispatch_choice.h"
#include "named_rows.h"
#include "record_notes.h"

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

// Whether the library is better off calling `other` than `row`, which
// the figures cannot tell it from (`as_fast`): `other`'s function gives
// -1 for 0, as the library does, and `row`'s another value, which costs a
// correction of every register.
bool minus_one_instead(const Method& row, const Method& other, bool as_fast) {
    return as_fast && !other.facts().function.empty() && zero_text(row) != "-1" && zero_text(other) == "-1";
}

// "32-bit lanes at AVX2 (vectors, AVX2)": a cell a line rests on.
std::string cell_text(unsigned bits, const Level& level) {
    return std::to_string(bits) + (level.scalar ? "-bit values, " : "-bit lanes, ") + level.name;
}

// ---- one machine ----

// Of a pick that differs by state: " at rest; while shared ROW, 9.20 ±0.30".
std::string by_state_text(const Pick& pick) {
    if (!pick.while_shared) return "";
    const StateFigure& then = pick.while_shared->figure;
    return " at rest; while shared " + pick.while_shared->method->name + ", " + with_interval(then.median, then.interval);
}

const LevelVerdict* verdict_at(const Atlas& atlas, const Level& level, unsigned lane_bits) {
    for (const LevelVerdict& v : atlas.verdict) {
        if (v.level == &level && v.lane_bits == lane_bits) return &v;
    }
    return nullptr;
}

// The row the library calls for a machine's batch pick at `level`, and
// why, where it is not the pick's own row.
struct Callable {
    const Method* row = nullptr;
    std::string instead{};
};
Callable atlas_callable(const Atlas& atlas, const Level& level, unsigned lane_bits, const Method& pick) {
    std::vector<const Method*> ordered;
    for (const Method& m : atlas.methods) {
        if (m.exact() && m.batch() && !m.compiler_loop() && !m.dispatcher() && m.lane_bits() == lane_bits &&
            m.facts().scalar() == level.scalar && runs_at(m.requirement, level)) {
            ordered.push_back(&m);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Method* a, const Method* b) { return *a->batch() > *b->batch(); });
    const Method* row = callable(pick, ordered);
    if (row == nullptr) return {};
    for (const Method* m : ordered) {
        const auto a = m->batch_interval(), b = row->batch_interval();
        if (minus_one_instead(*row, *m, a && b && a->hi >= b->lo)) return {m, m->name + " as fast, 0 giving -1"};
    }
    return {row};
}

// What a line of one machine rests on, where that is less than a whole,
// proved run: the record cut short, rows tried in one lane only; and the
// caveats that cover its rows.
std::vector<std::string> atlas_notes(const Atlas& atlas, const std::vector<const Method*>& rows) {
    std::vector<std::string> notes, one_lane;
    for (const Method* m : rows) {
        if (tried_in_one_lane(*m) && std::find(one_lane.begin(), one_lane.end(), m->name) == one_lane.end()) {
            one_lane.push_back(m->name);
        }
        for (const std::string& caveat : row_caveats(atlas, *m)) {
            if (std::find(notes.begin(), notes.end(), "caveat: " + caveat) == notes.end()) notes.push_back("caveat: " + caveat);
        }
    }
    if (!one_lane.empty()) notes.insert(notes.begin(), "tried in one lane of its register only: " + joined(one_lane));
    return notes;
}

DispatchLine line_of(const Method& row, unsigned lane_bits, const Level& level, bool one_value, std::string why) {
    return {.lane_bits = lane_bits,
            .level = level.token,
            .one_value = one_value,
            .row = row.name,
            .function = row.facts().function,
            .lane_type = lane_type(row.facts().register_bits),
            .target = target_of(row.requirement),
            .zero = zero_text(row),
            .why = std::move(why),
            .notes = {}};
}

// The line of one machine at a level of vectors: its batch pick there, or
// the method of one value that stands for it (LevelVerdict::one_value).
std::optional<DispatchLine> atlas_line(const Atlas& atlas, const LevelVerdict& v) {
    const bool one_value = v.one_value.pick.method != nullptr;
    const Pick& pick = one_value ? v.one_value.pick : v.throughput;
    if (pick.method == nullptr) return std::nullopt;
    const Level& level = one_value ? *v.one_value.level : *v.level;
    const Callable called = atlas_callable(atlas, level, one_value ? v.one_value.bits : v.lane_bits, *pick.method);
    if (called.row == nullptr) return std::nullopt;
    std::string why = pick.method->name + ", " + batch_text(*pick.method) + " lanes/cycle" + by_state_text(pick);
    if (!called.instead.empty()) why += "; " + called.instead;
    if (one_value) why += "; " + one_value_reason(v);
    DispatchLine line = line_of(*called.row, v.lane_bits, *v.level, one_value, why);
    line.notes = atlas_notes(atlas, {pick.method, called.row});
    return line;
}

// The cells of one machine a table cannot decide: a width or level its
// records do not cover, or a timing cut short.
std::vector<std::string> atlas_gaps(const Atlas& atlas, unsigned bits, const Level& vectors, const Level& values) {
    std::vector<std::string> gaps;
    if (atlas.interrupted()) gaps.push_back("the record was cut short");
    for (const auto& [width, level] : {std::pair{bits, &vectors}, std::pair{one_value_bits(bits), &values}}) {
        if (!measured_at(atlas, width, *level)) {
            gaps.push_back(cell_text(width, *level) + ": not measured (the records cover " +
                           atlas.stats.coverage.text() + ")");
        }
    }
    return gaps;
}

// ---- a fleet ----

const FleetVerdict* fleet_verdict_at(const Fleet& fleet, const Level& level, unsigned lane_bits) {
    for (const FleetVerdict& v : fleet.verdict) {
        if (v.level == &level && v.lane_bits == lane_bits) return &v;
    }
    return nullptr;
}

const FleetCandidate* candidate_named(const FleetPick& pick, const std::string& row) {
    for (const FleetCandidate& c : pick.ranked) {
        if (c.row == row) return &c;
    }
    return nullptr;
}

// What a cell of a fleet was left undecided by, or decided without: the
// machines that did not measure its level, or some of its rows.
std::vector<std::string> fleet_gaps(const FleetVerdict& v, const FleetPick& p) {
    std::vector<std::string> gaps;
    for (const FleetMachine* m : v.not_measured) {
        gaps.push_back(m->name + " did not measure " + cell_text(v.lane_bits, *v.level) + " (its records cover " +
                       m->atlas->stats.coverage.text() + ")");
    }
    for (const FleetGap& gap : p.gaps) {
        std::vector<std::string> rows(gap.rows.begin(), gap.rows.begin() + std::min<std::size_t>(gap.rows.size(), 4));
        if (gap.rows.size() > rows.size()) rows.push_back(std::to_string(gap.rows.size() - rows.size()) + " more");
        gaps.push_back(gap.machine->name + " did not measure " + joined(rows) + " (" +
                       cell_text(v.lane_bits, *v.level) + ")");
    }
    return gaps;
}

// What a fleet's line rests on: the machines it was decided from, and
// without which; the rows tried in one lane only, and the caveats that
// cover its rows, on each machine.
std::vector<std::string> fleet_notes(const Fleet& fleet, const std::vector<const FleetVerdict*>& cells,
                                     const std::vector<std::string>& rows) {
    std::vector<std::string> notes;
    const auto add = [&](const std::string& note) {
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    };
    if (fleet.verdict.front().partial) {
        std::vector<std::string> on;
        for (const FleetMachine* m : cells.front()->running) on.push_back(m->name);
        add("rests on " + joined(on));
        for (const FleetVerdict* v : cells) {
            for (const std::string& gap : fleet_gaps(*v, v->batch)) add("PARTIAL (--fleet-partial): " + gap);
        }
    }
    for (const FleetMachine& machine : fleet.machines) {
        std::vector<std::string> one_lane;
        for (const Method& m : machine.atlas->methods) {
            if (std::find(rows.begin(), rows.end(), m.name) == rows.end()) continue;
            if (tried_in_one_lane(m)) one_lane.push_back(m.name);
            for (const std::string& caveat : row_caveats(*machine.atlas, m)) add("caveat: " + machine.name + ": " + caveat);
        }
        if (!one_lane.empty()) add("tried in one lane of its register only on " + machine.name + ": " + joined(one_lane));
    }
    return notes;
}

// Whether `c` is as fast as `called` on each machine that measured it:
// its best ratio there no worse than the other's worst.
bool as_fast_where_measured(const FleetCandidate& c, const FleetCandidate& called) {
    for (const OnMachine& o : c.on) {
        const auto there = std::find_if(called.on.begin(), called.on.end(),
                                        [&](const OnMachine& other) { return other.machine == o.machine; });
        if (there == called.on.end() || o.ratio_lo > there->ratio_hi) return false;
    }
    return true;
}

// A row the fleet's figures cannot tell from `called` whose function gives
// -1 for 0 where `row`'s does not (minus_one_instead), and what the line
// says of it: among the rows every machine measured; else, with
// --fleet-partial, among the rows newer than some machines' records, as
// fast on each machine that has them (the line's PARTIAL notes name the
// others).
std::optional<std::pair<const Method*, std::string>> minus_one_row(const FleetVerdict& v, const Method& row,
                                                                   const FleetCandidate& called) {
    for (const FleetCandidate& c : v.batch.ranked) {
        if (minus_one_instead(row, *c.on.front().method, c.worst_interval.lo <= called.worst_interval.hi)) {
            return std::pair(c.on.front().method, c.row + " as fast, 0 giving -1");
        }
    }
    if (!v.partial) return std::nullopt;
    for (const FleetCandidate& c : v.batch.newer_rows) {
        if (!minus_one_instead(row, *c.on.front().method, as_fast_where_measured(c, called))) continue;
        std::vector<std::string> on;
        for (const OnMachine& o : c.on) on.push_back(o.machine->name);
        return std::pair(c.on.front().method, c.row + " as fast, 0 giving -1, on " + joined(on) + " (measured there alone)");
    }
    return std::nullopt;
}

// The line of a fleet at a level of vectors: the fleet's batch pick there,
// or the method of one value that stands for it (FleetVerdict::one_value).
std::optional<DispatchLine> fleet_line(const Fleet& fleet, const FleetVerdict& v) {
    const bool one_value = v.one_value.pick != nullptr;
    const FleetVerdict* from = one_value ? fleet_verdict_at(fleet, *v.one_value.level, v.one_value.bits) : &v;
    const FleetCandidate* pick = from != nullptr ? from->batch.pick() : nullptr;
    if (pick == nullptr) return std::nullopt;
    std::vector<const Method*> ordered;
    for (const FleetCandidate& c : from->batch.ranked) ordered.push_back(c.on.front().method);
    const Method* row = callable(*pick->on.front().method, ordered);
    const FleetCandidate* called = row != nullptr ? candidate_named(from->batch, row->name) : nullptr;
    if (called == nullptr) return std::nullopt;
    std::string why = pick->row + formatted(", at worst %.2fx a machine's best (", pick->worst().ratio) +
                      pick->worst().machine->name + ")";
    if (const auto twin = minus_one_row(*from, *row, *called)) {
        row = twin->first;
        why += "; " + twin->second;
    }
    if (one_value) {
        const FleetCandidate* vectors = v.batch.pick();
        why += "; " + one_value_reason(v.one_value.bits, v.lane_bits,
                                       vectors == nullptr ? "" : vectors->row + ", on every machine");
    }
    DispatchLine line = line_of(*row, v.lane_bits, *v.level, one_value, why);
    std::vector<const FleetVerdict*> cells{&v};
    if (one_value) cells.push_back(from);
    line.notes = fleet_notes(fleet, cells, {pick->row, row->name});
    return line;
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

// A table that some cell could not decide is no table: each line would be
// a guess, and a missing one a silent fall back to a slower line.
std::nullopt_t undecided(const std::vector<std::string>& cells, const std::string& how, std::string* problem) {
    *problem = "--format dispatch: " + std::to_string(cells.size()) + (cells.size() == 1 ? " line is" : " lines are") +
               " not decided by these records, and a table without them would fall back to another line there:\n";
    for (const std::string& cell : cells) *problem += wrapped("  " + cell, output_columns, "    ");
    *problem += wrapped(how, output_columns, "  ");
    problem->pop_back();  // the newline that refusing adds
    return std::nullopt;
}

std::string machine_text(const Machine& m) {
    const bool known = !m.microarchitecture.empty() && m.microarchitecture != unknown_microarchitecture;
    return printable(m.brand.empty() ? m.vendor : m.brand) + (known ? " (" + printable(m.microarchitecture) + ")" : "");
}

}  // namespace

std::optional<std::vector<DispatchLine>> dispatch_lines(const Atlas& atlas, std::string* problem) {
    std::vector<DispatchLine> lines;
    std::vector<std::string> cells;
    for (unsigned bits : lane_widths) {
        for (const Level& vectors : bsr::dispatch_detail::dispatch_levels()) {
            const Level* values = one_value_level(vectors);
            if (values == nullptr || (vectors.features & ~atlas.stats.machine.runs) != 0) continue;
            const std::vector<std::string> gaps = atlas_gaps(atlas, bits, vectors, *values);
            if (!gaps.empty()) {
                cells.push_back(std::to_string(bits) + "-bit elements at " + vectors.token + ": " + joined(gaps));
                continue;
            }
            const LevelVerdict* v = verdict_at(atlas, vectors, bits);
            if (v == nullptr) {
                cells.push_back(std::to_string(bits) + "-bit elements at " + vectors.token +
                                ": the records hold no row of " + std::to_string(bits) + "-bit lanes");
                continue;
            }
            if (std::optional<DispatchLine> line = atlas_line(atlas, *v)) lines.push_back(std::move(*line));
        }
    }
    if (!cells.empty()) {
        return undecided(cells, "record every lane width and level in full (bsr_atlas --save DIR, without --lanes or "
                                "--level)",
                         problem);
    }
    return complete(std::move(lines), problem);
}

std::optional<std::vector<DispatchLine>> dispatch_lines(const Fleet& fleet, std::string* problem) {
    std::vector<DispatchLine> lines;
    std::vector<std::string> cells;
    const bool partial = !fleet.verdict.empty() && fleet.verdict.front().partial;
    for (unsigned bits : lane_widths) {
        for (const Level& vectors : bsr::dispatch_detail::dispatch_levels()) {
            const Level* values = one_value_level(vectors);
            const FleetVerdict* v = fleet_verdict_at(fleet, vectors, bits);
            if (values == nullptr) continue;
            if (v == nullptr) {
                // No cell: no machine runs the level (the header says so),
                // or none of their records holds a row of the width.
                const bool runs = std::any_of(fleet.machines.begin(), fleet.machines.end(), [&](const FleetMachine& m) {
                    return (vectors.features & ~m.atlas->stats.machine.runs) == 0;
                });
                if (runs) {
                    cells.push_back(std::to_string(bits) + "-bit elements at " + vectors.token +
                                    ": no machine's records hold a row of " + std::to_string(bits) + "-bit lanes");
                }
                continue;
            }
            const FleetVerdict* s = fleet_verdict_at(fleet, *values, one_value_bits(bits));
            std::vector<std::string> gaps;
            for (const FleetVerdict* cell : {v, s}) {
                if (cell == nullptr || !cell->batch_undecided()) continue;
                for (const std::string& gap : fleet_gaps(*cell, cell->batch)) gaps.push_back(gap);
            }
            if (!gaps.empty()) {
                cells.push_back(std::to_string(bits) + "-bit elements at " + vectors.token + ": " + joined(gaps));
                continue;
            }
            if (std::optional<DispatchLine> line = fleet_line(fleet, *v)) lines.push_back(std::move(*line));
        }
    }
    if (!cells.empty()) {
        return undecided(cells,
                         partial ? "no row was measured on every machine left"
                                 : "--fleet-partial writes the table from what was measured, saying on each line "
                                   "what it rests on",
                         problem);
    }
    return complete(std::move(lines), problem);
}

// The caveats of a machine's records that cover all its figures: under its
// line of the table's sources, as they cover every line.
void add_record_caveats(const Atlas& atlas, std::vector<std::string>* sources) {
    for (const Caveat& caveat : atlas.caveats()) {
        if (caveat.scope == "record") sources->push_back("  caveat: " + caveat_text(caveat));
    }
}

std::vector<std::string> dispatch_sources(const Atlas& atlas) {
    std::vector<std::string> sources{machine_text(atlas.stats.machine) + ", timed " + printable(atlas.stats.run.date) +
                                     ", checked " + printable(atlas.exactness.date)};
    add_record_caveats(atlas, &sources);
    return sources;
}

std::vector<std::string> dispatch_sources(const Fleet& fleet) {
    std::vector<std::string> sources;
    for (const FleetMachine& m : fleet.machines) {
        sources.push_back(printable(m.name) + ": " + machine_text(m.atlas->stats.machine) + ", timed " +
                          printable(m.atlas->stats.run.date));
        add_record_caveats(*m.atlas, &sources);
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
    for (const std::string& source : sources) out += wrapped("//   " + source, 110, "//       ");
    out += "//\n"
           "// BSR_DISPATCH_PICK(lane bits, level, LANES or VALUES, row, function, register,\n"
           "//                   target, what the function gives for 0)\n";
    std::vector<std::string> levels_without;
    for (const Level& level : bsr::dispatch_detail::dispatch_levels()) {
        const bool any = std::any_of(lines.begin(), lines.end(), [&](const DispatchLine& l) { return l.level == level.token; });
        if (!any) levels_without.push_back(level.token);
    }
    if (!levels_without.empty()) {
        out += "//\n" + wrapped("// No line at " + joined(levels_without) +
                                    ": no machine of these records runs it; a processor that does takes the line of "
                                    "the highest level below it",
                                90, "// ");
    }
    for (const DispatchLine& l : lines) {
        out += "\n" + wrapped("// " + std::to_string(l.lane_bits) + "-bit elements at " + l.level + ": " +
                                  (l.one_value ? "one value at a time, " : "") + l.why,
                              110, "//   ");
        for (const std::string& note : l.notes) out += wrapped("//   " + note, 110, "//     ");
        out += "BSR_DISPATCH_PICK(" + std::to_string(l.lane_bits) + ", " + l.level + ", " +
               (l.one_value ? "VALUES" : "LANES") + ", " + l.row + ", " + l.function + ", " + l.lane_type +
               ", \"" + l.target + "\", \"" + l.zero + "\")\n";
    }
    return out;
}
