#include "stats_comparison.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "driver/platform/text.h"
#include "driver/records/state_notes.h"

namespace stats_comparison {

std::string Change::verdict() const {
    if (!both() || across_machines) return "";
    if (states_differ) return "unknown";
    if (floor > 0 && has_ratio() && std::fabs(ratio() - 1) <= floor) return "noise";
    if (p) {
        if (*p >= rank_test_alpha) return "noise";
    } else {
        if (!old_ci || !new_ci) return "unknown";
        if (old_ci->overlaps(*new_ci)) return "noise";
    }
    return (*new_value < *old_value) != rate ? "faster" : "slower";
}

namespace {

// A side's rounds of a figure in the state its figure is of: those at
// rest, or those while shared where it was not seen at rest; all of them
// where the record kept no states.
std::vector<double> rounds_in_its_state(const RowStats& row, const char* figure, const std::vector<double>& rounds,
                                        const std::vector<bool>& shared) {
    if (shared.empty()) return rounds;
    const auto split = row.by_state.find(figure);
    const bool seen_at_rest = split == row.by_state.end() || split->second.seen_at_rest;
    return samples_in(rounds, shared, !seen_at_rest);
}

bool seen_at_rest(const RowStats& row, const char* figure) {
    const auto split = row.by_state.find(figure);
    return split == row.by_state.end() || split->second.seen_at_rest;
}

Change change_of(const RowStats* a, const RowStats* b, const char* figure, double RowStats::*value,
                 std::optional<Interval> RowStats::*ci, std::vector<double> RowStats::*rounds,
                 std::vector<bool> RowStats::*shared, bool RowStats::*measured) {
    Change c;
    if (a != nullptr && a->*measured) c.old_value = a->*value, c.old_ci = a->*ci;
    if (b != nullptr && b->*measured) c.new_value = b->*value, c.new_ci = b->*ci;
    if (c.both() && !(a->*rounds).empty() && !(b->*rounds).empty()) {
        c.p = mann_whitney_p(rounds_in_its_state(*a, figure, a->*rounds, a->*shared),
                             rounds_in_its_state(*b, figure, b->*rounds, b->*shared));
    }
    c.states_differ = c.both() && seen_at_rest(*a, figure) != seen_at_rest(*b, figure);
    return c;
}

// "not seen at rest in new: cycles~, net~".
std::string state_note(const Compared& c) {
    std::vector<std::string> old_side, new_side;
    for (const auto& [figure, change] : {std::pair{"cycles", &c.cycles}, std::pair{"net", &c.net},
                                         std::pair{"tput", &c.tput}, std::pair{"array", &c.array}}) {
        if (change->states_differ) (seen_at_rest(*c.old_row, figure) ? new_side : old_side).push_back(figure + std::string("~"));
    }
    std::string note;
    if (!old_side.empty()) note += "not seen at rest in old: " + joined(old_side);
    if (!new_side.empty()) note += std::string(note.empty() ? "" : "; ") + "not seen at rest in new: " + joined(new_side);
    return note;
}

}  // namespace

double noise_floor(const StatsRecord& a, const StatsRecord& b) {
    double floor = 0;
    for (const StatsRecord* r : {&a, &b}) {
        if (r->run.clock_disagreement) floor = std::max(floor, std::fabs(*r->run.clock_disagreement));
    }
    return floor;
}

std::string clock_line(const StatsRecord& a, const StatsRecord& b) {
    if (!a.run.clock_disagreement && !b.run.clock_disagreement) return "";
    const auto side = [](const StatsRecord& r) {
        return r.run.clock_disagreement ? formatted("%.2f%%", std::fabs(*r.run.clock_disagreement) * 100)
                                        : std::string("unknown");
    };
    std::string line = "  clock chains apart: " + side(a) + " | " + side(b);
    const double floor = noise_floor(a, b);
    if (floor > shared_threshold) line += formatted("; changes within %.2f%% are noise", floor * 100);
    return line + "\n";
}

std::string states_line(const StatsRecord& a, const StatsRecord& b) {
    // Two records alike compare alike: the oldest as they always did.
    if (a.run.states_kept() == b.run.states_kept()) return "";
    const auto side = [](const StatsRecord& r) {
        return r.run.states_kept() ? std::string("at rest") : std::string("not kept");
    };
    return "  states: " + side(a) + " | " + side(b) +
           "; a record without states was made before each timed call was classed: its figures are of whatever mix "
           "of states its run met, not of the core at rest\n";
}

bool across_machines(const StatsRecord& a, const StatsRecord& b) {
    const std::vector<Difference> d = head_differences(a.machine, a.version, b.machine, b.version);
    return std::any_of(d.begin(), d.end(), [](const Difference& x) { return x.field == "processor"; });
}

std::vector<Compared> compare(const StatsRecord& a, const StatsRecord& b) {
    const bool across = across_machines(a, b);
    std::unordered_map<std::string, const RowStats*> in_new;
    for (const RowStats& row : b.rows) in_new.emplace(row.name, &row);
    std::unordered_map<std::string, const RowStats*> in_old;
    std::vector<Compared> rows;
    const auto add = [&](const std::string& name, const RowStats* o, const RowStats* n) {
        Compared c{name, o, n,
                   change_of(o, n, "cycles", &RowStats::cycles, &RowStats::cycles_ci, &RowStats::cycles_rounds,
                             &RowStats::cycles_shared, &RowStats::measured),
                   change_of(o, n, "net", &RowStats::net, &RowStats::net_ci, &RowStats::net_rounds,
                             &RowStats::net_shared, &RowStats::measured),
                   change_of(o, n, "tput", &RowStats::tput, &RowStats::tput_ci, &RowStats::tput_rounds,
                             &RowStats::tput_shared, &RowStats::throughput_measured),
                   change_of(o, n, "array", &RowStats::array, &RowStats::array_ci, &RowStats::array_rounds,
                             &RowStats::array_shared, &RowStats::array_measured),
                   ""};
        c.array.rate = true;
        for (Change* change : {&c.cycles, &c.net, &c.tput, &c.array}) {
            change->floor = noise_floor(a, b);
            change->across_machines = across;
        }
        if (o == nullptr) c.note = "only in new";
        else if (n == nullptr) c.note = "only in old";
        else if (!o->missing.empty() && n->missing.empty()) c.note = "n/a in old (needs " + o->missing + ")";
        else if (o->missing.empty() && !n->missing.empty()) c.note = "n/a in new (needs " + n->missing + ")";
        else if (!o->missing.empty()) c.note = "n/a in both";
        else c.note = state_note(c);
        rows.push_back(c);
    };
    for (const RowStats& row : a.rows) {
        in_old.emplace(row.name, &row);
        const auto found = in_new.find(row.name);
        add(row.name, &row, found == in_new.end() ? nullptr : found->second);
    }
    for (const RowStats& row : b.rows) {
        if (in_old.count(row.name) == 0) add(row.name, nullptr, &row);
    }
    return rows;
}

ComparedSide side_of(const StatsRecord& r) { return {r.machine, r.run.date, r.version}; }

std::vector<Difference> differences(const StatsRecord& a, const StatsRecord& b) {
    std::vector<Difference> d = head_differences(a.machine, a.version, b.machine, b.version);
    if (a.run.repeat != b.run.repeat) {
        d.push_back({"repeat", std::to_string(a.run.repeat), std::to_string(b.run.repeat)});
    }
    if (measure_name(a.run.measure) != std::string(measure_name(b.run.measure))) {
        d.push_back({"measure", measure_name(a.run.measure), measure_name(b.run.measure)});
    }
    return d;
}

}  // namespace stats_comparison
