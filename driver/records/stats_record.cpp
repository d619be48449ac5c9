#include "stats_record.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "record_json.h"

namespace {

using ordered = nlohmann::ordered_json;
using json = nlohmann::json;

// JSON has no NaN or infinity, so such a figure is written as null; 2.34567 becomes 2.346. A net
// that is NaN goes out as null this way and read_row turns it into NaN again.
ordered rounded(double value) {
    if (!std::isfinite(value)) return nullptr;
    return std::round(value * 1000.0) / 1000.0;
}

// A figure a report prints, and each round it is drawn from, as measured:
// to the precision of the double, so that a report drawn from the record
// prints what the run printed, to the last digit.
ordered as_measured(double value) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}

ordered as_measured(const std::optional<Interval>& interval) {
    if (!interval) return nullptr;
    return ordered::array({as_measured(interval->lo), as_measured(interval->hi)});
}

// An interval: null, or [lo, hi] of finite numbers with lo <= hi.
bool read_interval(const json& value, const std::string& field, std::optional<Interval>* out,
                   std::string* problem) {
    // Emptied first, so that a null leaves no interval rather than what the caller had there
    // before.
    out->reset();
    if (value.is_null()) return true;
    // The size is tested before the elements are indexed. Equal ends pass below: [2, 2] is an
    // interval.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        return fail(problem, field + " is not [lo, hi]");
    }
    const double lo = value[0].get<double>(), hi = value[1].get<double>();
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
        return fail(problem, field + " is not an interval");
    }
    *out = Interval{lo, hi};
    return true;
}

// Per-round figures: a list of at most `rounds` numbers, each a figure.
bool read_rounds(const json& value, const std::string& field, bool positive, unsigned rounds,
                 std::vector<double>* out, std::string* problem) {
    // A null succeeds with an empty list, which agrees_with_its_rounds takes as rounds not kept.
    out->clear();
    if (value.is_null()) return true;
    // A shorter list passes, a longer one does not: with 5 rounds in the run, 6 figures are
    // refused. A run that gives no rounds counts as 0, and then no list but an empty one is
    // accepted.
    if (!value.is_array() || value.size() > rounds) {
        return fail(problem, field + " is not a list of the " + std::to_string(rounds) + " rounds");
    }
    for (const json& figure : value) {
        // read_figure lets a null through as an absent figure, so the list has to refuse it itself
        // before taking the value.
        std::optional<double> read;
        if (!read_figure(figure, field, positive, &read, problem)) return false;
        if (!read) return fail(problem, field + " holds a null");
        out->push_back(*read);
    }
    return true;
}

// A figure must lie within its own interval (both rounded alike).
bool within_its_interval(double figure, const std::optional<Interval>& interval,
                         const std::string& field, std::string* problem) {
    // Both ends count as inside, and no tolerance is needed, since rounding figure and ends alike
    // keeps their order: 2.0004 in [2.0001, 2.0006] is written as 2 in [2, 2.001]. Without an
    // interval there is nothing to contradict.
    if (!interval || (interval->lo <= figure && figure <= interval->hi)) return true;
    return fail(problem, field + " lies outside its own interval");
}

// Whether a figure read (and its interval) is what its rounds give: their
// median and run_interval, rounded as the record writes them.
bool agrees_with_its_rounds(const std::optional<double>& figure, const std::optional<Interval>& interval,
                            const std::vector<double>& per_round, const RoundsByState& states, double confidence,
                            const std::string& field, std::string* problem) {
    // A figure that is absent, or whose rounds were not kept, cannot be checked and passes.
    if (!figure || per_round.empty()) return true;
    // Rounds written to four decimals, figures to three.
    constexpr double tolerance = 0.0011;
    // Rounding moves the figure by up to 0.0005 and its rounds by up to 0.00005, together half of
    // the tolerance. So 20.000 agrees with a median of 20.001 but not with one of 20.002. The
    // relative term gives room to large figures: at 1000000 it adds 0.001.
    const auto near = [&](double a, double b) { return std::fabs(a - b) <= tolerance + 1e-9 * std::fabs(b); };
    if (!near(*figure, summarize(per_round).median)) {
        return fail(problem, field + " is not the median of its rounds");
    }
    // Where the rounds give an interval, a record without one fails too; where they give none, an
    // interval in the record is not held against it. It has to be computed with the run's own
    // confidence, or the ends would differ.
    const std::optional<Interval> recomputed = run_interval(per_round, states.groups(), confidence);
    if (recomputed && (!interval || !near(interval->lo, recomputed->lo) || !near(interval->hi, recomputed->hi))) {
        return fail(problem, field + "_ci is not the interval of its rounds");
    }
    return true;
}

// The same of a record that classed each call: the figure is the median
// and interval of its rounds at rest (or, where it was not seen at rest,
// of those while shared), and both states' figures are drawn from them.
bool agrees_by_state(const std::optional<double>& figure, const std::optional<Interval>& interval,
                     const std::vector<double>& per_round, const std::vector<bool>& shared, double confidence,
                     const std::string& field, std::string* problem, StateSplit* split) {
    if (!figure || per_round.empty()) return true;
    constexpr double tolerance = 0.0011;
    const auto near = [&](double a, double b) { return std::fabs(a - b) <= tolerance + 1e-9 * std::fabs(b); };
    const ByState by = figure_by_state(per_round, shared, confidence);
    if (!near(*figure, by.median)) {
        return fail(problem, field + " is not the median of its rounds " +
                                 (by.split.seen_at_rest ? "at rest" : "while shared"));
    }
    if (by.interval && (!interval || !near(interval->lo, by.interval->lo) || !near(interval->hi, by.interval->hi))) {
        return fail(problem, field + "_ci is not the interval of its rounds " +
                                 (by.split.seen_at_rest ? "at rest" : "while shared"));
    }
    *split = by.split;
    return true;
}

// Of a figure's rounds, those taken while the core was shared, by their
// places in its list: each a place of the list, in order, once.
bool read_shared_places(const json& value, const std::string& field, std::size_t rounds, std::vector<bool>* out,
                        std::string* problem) {
    out->assign(rounds, false);
    if (value.is_null()) return true;
    if (!value.is_array()) return fail(problem, field + " is not a list of places");
    std::size_t next = 0;
    for (const json& place : value) {
        if (!place.is_number_unsigned() || place.get<std::size_t>() < next || place.get<std::size_t>() >= rounds) {
            return fail(problem, field + " holds no place of its rounds in order");
        }
        (*out)[place.get<std::size_t>()] = true;
        next = place.get<std::size_t>() + 1;
    }
    return true;
}

// A dispatcher's per_call: a list of {"elements", "cycles", "cycles_ci",
// "rounds"}, each figure within its interval and what its rounds give.
bool read_per_call(const json& value, unsigned rounds, const RoundsByState& states, bool states_kept,
                   double confidence, std::vector<PerCall>* out, std::string* problem) {
    out->clear();
    if (value.is_null()) return true;
    if (!value.is_array()) return fail(problem, "per_call is not a list");
    for (const json& call : value) {
        PerCall read;
        std::optional<double> cycles;
        if (!call.is_object() || !call.contains("elements") || !call["elements"].is_number_unsigned() ||
            call["elements"].get<std::uint64_t>() == 0 || call["elements"].get<std::uint64_t>() > (1U << 20)) {
            return fail(problem, "per_call holds no number of elements");
        }
        read.elements = call["elements"].get<std::size_t>();
        const std::string field = "per_call " + std::to_string(read.elements);
        if (!read_figure(call.value("cycles", json()), field + " cycles", true, &cycles, problem) ||
            !read_interval(call.value("cycles_ci", json()), field + " cycles_ci", &read.cycles_ci, problem) ||
            !read_rounds(call.value("rounds", json()), field + " rounds", true, rounds, &read.rounds, problem)) {
            return false;
        }
        if (!cycles) return fail(problem, field + " has no cycles");
        if (!within_its_interval(*cycles, read.cycles_ci, field + " cycles", problem)) return false;
        if (states_kept) {
            StateSplit split;
            if (!read_shared_places(call.value("shared_rounds", json()), field + " shared_rounds", read.rounds.size(),
                                    &read.shared, problem) ||
                !agrees_by_state(cycles, read.cycles_ci, read.rounds, read.shared, confidence, field + " cycles",
                                 problem, &split)) {
                return false;
            }
        } else if (!agrees_with_its_rounds(cycles, read.cycles_ci, read.rounds, states, confidence, field + " cycles",
                                           problem)) {
            return false;
        }
        read.cycles = *cycles;
        out->push_back(std::move(read));
    }
    return true;
}

// A row's headline figures as read, each none where the record gives null.
struct HeadlineFigures {
    std::optional<double> min, median, max, cycles, net, tput, lanes, array;
};

// The headline figures and their intervals, each figure within its own.
bool read_headline(const json& row, HeadlineFigures* f, RowStats* s, std::string* problem) {
    const auto field = [&](const char* key) { return row.value(key, json()); };
    if (!read_figure(field("min"), "min", true, &f->min, problem) ||
        !read_figure(field("median"), "median", true, &f->median, problem) ||
        !read_figure(field("max"), "max", true, &f->max, problem) ||
        !read_figure(field("cycles"), "cycles", true, &f->cycles, problem) ||
        !read_figure(field("net"), "net", false, &f->net, problem) ||
        !read_figure(field("tput"), "tput", true, &f->tput, problem) ||
        !read_figure(field("lanes_per_cycle"), "lanes_per_cycle", true, &f->lanes, problem) ||
        !read_figure(field("array"), "array", true, &f->array, problem) ||
        !read_interval(field("array_ci"), "array_ci", &s->array_ci, problem) ||
        !read_interval(field("cycles_ci"), "cycles_ci", &s->cycles_ci, problem) ||
        !read_interval(field("net_ci"), "net_ci", &s->net_ci, problem) ||
        !read_interval(field("tput_ci"), "tput_ci", &s->tput_ci, problem)) {
        return false;
    }
    return (!f->cycles || within_its_interval(*f->cycles, s->cycles_ci, "cycles", problem)) &&
           (!f->net || within_its_interval(*f->net, s->net_ci, "net", problem)) &&
           (!f->tput || within_its_interval(*f->tput, s->tput_ci, "tput", problem)) &&
           (!f->array || within_its_interval(*f->array, s->array_ci, "array", problem));
}

// The rounds of each figure ("rounds": {"cycles", "net", "tput", "array"}),
// none where the record did not keep them.
bool read_figure_rounds(const json& row, unsigned rounds, RowStats* s, std::string* problem) {
    const json per_round = row.value("rounds", json());
    if (!per_round.is_null() && !per_round.is_object()) return fail(problem, "rounds is not an object");
    const auto round_field = [&](const char* key) {
        return per_round.is_object() && per_round.contains(key) ? per_round[key] : json();
    };
    return read_rounds(round_field("cycles"), "rounds.cycles", true, rounds, &s->cycles_rounds, problem) &&
           read_rounds(round_field("net"), "rounds.net", false, rounds, &s->net_rounds, problem) &&
           read_rounds(round_field("tput"), "rounds.tput", true, rounds, &s->tput_rounds, problem) &&
           read_rounds(round_field("array"), "rounds.array", true, rounds, &s->array_rounds, problem);
}

// Each headline figure must be what its rounds give, where the record
// kept every round: the median of them, and their interval where they
// give one (both as written, to three decimals from rounds to four); of a
// record that classed each call, those of its rounds at rest. What each
// state gave is drawn from the rounds again, never taken from the file.
bool agrees_with_rounds(const json& row, const HeadlineFigures& f, const RoundsByState& states, bool states_kept,
                        double confidence, RowStats* s, std::string* problem) {
    const json shared = row.value("shared_rounds", json());
    const std::tuple<const char*, const std::optional<double>*, const std::optional<Interval>*,
                     const std::vector<double>*, std::vector<bool>*>
        figures[] = {{"cycles", &f.cycles, &s->cycles_ci, &s->cycles_rounds, &s->cycles_shared},
                     {"net", &f.net, &s->net_ci, &s->net_rounds, &s->net_shared},
                     {"tput", &f.tput, &s->tput_ci, &s->tput_rounds, &s->tput_shared},
                     {"array", &f.array, &s->array_ci, &s->array_rounds, &s->array_shared}};
    for (const auto& [name, figure, interval, per_round, in_shared] : figures) {
        if (!states_kept) {
            if (!agrees_with_its_rounds(*figure, *interval, *per_round, states, confidence, name, problem)) return false;
            if (const std::optional<StateSplit> split = state_split(*per_round, states)) s->by_state[name] = *split;
            continue;
        }
        const json places = shared.is_object() && shared.contains(name) ? shared[name] : json();
        StateSplit split;
        if (!read_shared_places(places, std::string("shared_rounds.") + name, per_round->size(), in_shared, problem) ||
            !agrees_by_state(*figure, *interval, *per_round, *in_shared, confidence, name, problem, &split)) {
            return false;
        }
        if (*figure && !per_round->empty()) s->by_state[name] = split;
    }
    return true;
}

// The headline figures into the row: its latency where it has cycles, its
// throughput where it has tput, its array~ where it has one.
void take_headline(const HeadlineFigures& f, RowStats* s) {
    if (f.cycles) {
        s->measured = true;
        s->cycles = *f.cycles;
        s->net = f.net.value_or(std::nan(""));
        s->ticks = {f.min.value_or(0), f.median.value_or(0), f.max.value_or(0)};
    }
    if (f.tput) {
        s->throughput_measured = true;
        s->tput = *f.tput;
        s->lanes_per_cycle = f.lanes.value_or(0);
    }
    if (f.array) {
        s->array_measured = true;
        s->array = *f.array;
    }
}

// What a row says beside its figures: what the processor lacked to run
// it, why net~ is not given, the clock around its code, whether it was
// proved.
bool read_row_notes(const json& row, RowStats* s, std::string* problem) {
    const json needs = row.value("needs", json());
    if (!needs.is_null() && !read_text(needs, "needs", &s->missing, problem)) return false;
    const json withheld = row.value("net_withheld", json());
    if (!withheld.is_null() && !read_text(withheld, "net_withheld", &s->net_withheld, problem)) return false;
    std::optional<double> clock_ratio;
    if (!read_figure(row.value("clock_ratio", json()), "clock_ratio", true, &clock_ratio, problem)) return false;
    s->clock_ratio = clock_ratio;
    if (!read_interval(row.value("clock_ratio_ci", json()), "clock_ratio_ci", &s->clock_ratio_ci, problem)) return false;
    const json proved = row.value("proved", json());
    if (proved.is_boolean()) s->proved = proved.get<bool>();
    return true;
}

// A row of the record: its facts, its figures with their intervals and
// rounds (and what they gave in each state), its notes, a dispatcher's
// cost per call.
bool read_row(const json& row, unsigned rounds, const RoundsByState& states, bool states_kept, double confidence,
              RowStats* s, std::string* problem) {
    HeadlineFigures figures;
    if (!read_row_facts(row, s, problem) || !read_headline(row, &figures, s, problem) ||
        !read_figure_rounds(row, rounds, s, problem) ||
        !agrees_with_rounds(row, figures, states, states_kept, confidence, s, problem)) {
        return false;
    }
    take_headline(figures, s);
    return read_row_notes(row, s, problem) &&
           read_per_call(row.value("per_call", json()), rounds, states, states_kept, confidence, &s->per_call, problem);
}

// The run's settings: its date, rounds asked and completed, the processor
// and what it measured, its flags and the counter's rate.
bool read_run_settings(const RecordHead& head, RunInfo* info, std::string* problem) {
    const json& run = head.run;
    info->date = head.date;
    const auto whole = [&](const char* key) {
        return run.contains(key) && run[key].is_number_unsigned() ? run[key].get<unsigned>() : 0U;
    };
    info->repeat = whole("repeat");
    info->rounds = whole("rounds");
    info->cpu = whole("cpu");
    const std::string measure = run.contains("measure") && run["measure"].is_string()
                                    ? run["measure"].get<std::string>() : "both";
    info->measure = {measure != "throughput", measure != "latency"};
    info->interrupted = read_flag(run, "interrupted");
    info->pinned = read_flag(run, "pinned");
    info->priority_raised = read_flag(run, "priority_raised");
    std::optional<double> tsc_ghz;
    if (!read_figure(run.value("tsc_ghz", json()), "run tsc_ghz", false, &tsc_ghz, problem)) return false;
    info->tsc_ghz = std::max(0.0, tsc_ghz.value_or(0));
    return true;
}

// How far the clock's chains disagreed, at rest and right after AVX-512
// code, where the record kept it.
bool read_clock_disagreements(const json& run, RunInfo* info, std::string* problem) {
    if (run.contains("clock_disagreement")) {
        std::optional<double> disagreement;
        if (!read_figure(run["clock_disagreement"], "run clock_disagreement", false, &disagreement, problem)) {
            return false;
        }
        if (disagreement && std::fabs(*disagreement) >= 1) {
            return fail(problem, "run clock_disagreement is beyond 100%, which no two clocks of one run are");
        }
        info->clock_disagreement = disagreement;
    }
    if (run.contains("clock_disagreement_after_wide")) {
        std::optional<double> after_wide;
        if (!read_figure(run["clock_disagreement_after_wide"], "run clock_disagreement_after_wide", false,
                         &after_wide, problem)) {
            return false;
        }
        info->clock_disagreement_after_wide = after_wide;
    }
    return true;
}

// The baselines and clock chains off a whole number of cycles.
bool read_not_whole(const json& run, RunInfo* info, std::string* problem) {
    if (!run.contains("not_whole")) return true;
    if (!run["not_whole"].is_array()) return fail(problem, "run not_whole is not a list");
    for (const json& chain : run["not_whole"]) {
        NotWhole read;
        std::optional<double> cycles;
        if (!chain.is_object() || !read_text(chain.value("chain", json()), "run not_whole chain", &read.chain, problem) ||
            !read_figure(chain.value("cycles", json()), "run not_whole cycles", true, &cycles, problem) || !cycles) {
            if (problem->empty()) *problem = "run not_whole holds no chain";
            return false;
        }
        read.cycles = *cycles;
        // Records before "clock" was kept: a clock chain is no row.
        const json clock = chain.value("clock", json(known_row(read.chain) == nullptr));
        if (!clock.is_boolean()) return fail(problem, "run not_whole clock is not true or false");
        read.clock = clock.get<bool>();
        info->not_whole.push_back(read);
    }
    return true;
}

// What the run met that moves figures.
bool read_effects(const json& run, RunInfo* info, std::string* problem) {
    if (!run.contains("effects")) return true;
    if (!run["effects"].is_array()) return fail(problem, "run effects is not a list");
    for (const json& effect : run["effects"]) {
        std::string said;
        if (!read_text(effect, "run effects", &said, problem)) return false;
        info->effects.push_back(said);
    }
    return true;
}

// The state of each round, the confidence of the intervals and the timed
// calls in each state, where the record kept them.
bool read_rounds_and_states(const json& run, RunInfo* info, std::string* problem) {
    if (run.contains("round_disagreement") &&
        !read_rounds(run["round_disagreement"], "run round_disagreement", false, info->rounds,
                     &info->round_disagreement, problem)) {
        return false;
    }
    std::optional<double> confidence;
    if (!read_figure(run.value("confidence", json()), "run confidence", true, &confidence, problem)) return false;
    if (confidence && (*confidence < 0.5 || *confidence >= 1)) {
        return fail(problem, "run confidence is not between 0.5 and 1");
    }
    info->confidence = confidence.value_or(0.95);
    if (!run.contains("calls")) return true;
    const json& calls = run["calls"];
    if (!calls.is_object() || !calls.value("at_rest", json()).is_number_unsigned() ||
        !calls.value("shared", json()).is_number_unsigned()) {
        return fail(problem, "run calls is not {\"at_rest\", \"shared\"}");
    }
    info->calls = CallsByState{calls["at_rest"].get<std::size_t>(), calls["shared"].get<std::size_t>()};
    return true;
}

// The record's "run", part by part.
bool read_run(const RecordHead& head, RunInfo* info, std::string* problem) {
    return read_run_settings(head, info, problem) && read_clock_disagreements(head.run, info, problem) &&
           read_not_whole(head.run, info, problem) && read_effects(head.run, info, problem) &&
           read_rounds_and_states(head.run, info, problem);
}

// Every row of the record, each once, a row's problem named by its place.
bool read_rows(const json& rows, const RunInfo& run, std::vector<RowStats>* out, std::string* problem) {
    // Rounds are classed by their state only where the record kept it of
    // every one of them.
    const RoundsByState states =
        run.round_disagreement.size() == run.rounds ? rounds_by_state(run.round_disagreement) : RoundsByState{};
    std::size_t index = 0;
    std::vector<std::string> names;
    for (const json& row : rows) {
        ++index;
        RowStats s;
        if (!read_row(row, run.rounds, states, run.states_kept(), run.confidence, &s, problem)) {
            return fail(problem, "row " + std::to_string(index) + " " + *problem);
        }
        names.push_back(s.name);
        out->push_back(s);
    }
    return each_row_once(names, problem);
}

// The places of the rounds taken while the core was shared.
ordered shared_places(const std::vector<bool>& shared) {
    ordered places = ordered::array();
    for (std::size_t i = 0; i < shared.size(); ++i) {
        if (shared[i]) places.push_back(i);
    }
    return places;
}

// Each figure in each state: its median and interval at rest and while
// shared (null where the state had no sample), how many samples each had,
// whether the figure was seen at rest and whether it moved with the state.
ordered by_state_json(const RowStats& row) {
    ordered out;
    for (const auto& [figure, split] : row.by_state) {
        const auto state = [](const StateFigure& f) { return f.samples == 0 ? ordered(nullptr) : as_measured(f.median); };
        const auto interval = [](const StateFigure& f) { return f.samples == 0 ? ordered(nullptr) : as_measured(f.interval); };
        out[figure] = {{"at_rest", state(split.at_rest)},
                       {"at_rest_ci", interval(split.at_rest)},
                       {"shared", state(split.shared)},
                       {"shared_ci", interval(split.shared)},
                       {"samples", {split.at_rest.samples, split.shared.samples}},
                       {"seen_at_rest", split.seen_at_rest},
                       {"moved", split.moved()}};
    }
    return out;
}

// Each round's figure, as measured.
ordered rounds_json(const std::vector<double>& figures) {
    ordered list = ordered::array();
    for (double figure : figures) list.push_back(as_measured(figure));
    return list;
}

// A disagreement of the clock's chains, to four places; null where none.
ordered to_four_places(const std::optional<double>& disagreement) {
    return disagreement ? ordered(std::round(*disagreement * 1e4) / 1e4) : nullptr;
}

// The record's "run": how it went.
ordered run_json(const RunInfo& run) {
    ordered out = {{"date", run.date},
                   {"repeat", run.repeat},
                   {"measure", measure_name(run.measure)},
                   {"cpu", run.cpu},
                   {"pinned", run.pinned},
                   {"priority_raised", run.priority_raised},
                   {"tsc_ghz", rounded(run.tsc_ghz)},
                   {"interrupted", run.interrupted},
                   {"rounds", run.rounds},
                   {"clock_disagreement", to_four_places(run.clock_disagreement)},
                   {"clock_disagreement_after_wide", to_four_places(run.clock_disagreement_after_wide)}};
    out["not_whole"] = ordered::array();
    for (const NotWhole& chain : run.not_whole) {
        out["not_whole"].push_back({{"chain", chain.chain}, {"cycles", rounded(chain.cycles)}, {"clock", chain.clock}});
    }
    out["effects"] = run.effects;
    out["round_disagreement"] = rounds_json(run.round_disagreement);
    out["confidence"] = run.confidence;
    if (run.calls) out["calls"] = {{"at_rest", run.calls->at_rest}, {"shared", run.calls->shared}};
    return out;
}

// A dispatcher's cost per call on each number of elements.
ordered per_call_json(const std::vector<PerCall>& per_call, bool states_kept) {
    ordered out = ordered::array();
    for (const PerCall& call : per_call) {
        out.push_back({{"elements", call.elements},
                       {"cycles", as_measured(call.cycles)},
                       {"cycles_ci", as_measured(call.cycles_ci)},
                       {"rounds", rounds_json(call.rounds)}});
        if (states_kept) out.back()["shared_rounds"] = shared_places(call.shared);
    }
    return out;
}

// The headline figures, null where not measured: ticks, cycles and net of
// the latency, tput and lanes per cycle, array~, each with its interval.
void write_headline(ordered& r, const RowStats& row) {
    const bool m = row.measured, t = row.throughput_measured;
    r["min"] = m ? rounded(row.ticks.min) : nullptr;
    r["median"] = m ? rounded(row.ticks.median) : nullptr;
    r["max"] = m ? rounded(row.ticks.max) : nullptr;
    r["cycles"] = m ? as_measured(row.cycles) : nullptr;
    r["cycles_ci"] = m ? as_measured(row.cycles_ci) : nullptr;
    r["net"] = m ? as_measured(row.net) : nullptr;
    r["net_ci"] = m ? as_measured(row.net_ci) : nullptr;
    r["tput"] = t ? as_measured(row.tput) : nullptr;
    r["tput_ci"] = t ? as_measured(row.tput_ci) : nullptr;
    r["lanes_per_cycle"] = t ? as_measured(row.lanes_per_cycle) : nullptr;
    r["array"] = row.array_measured ? as_measured(row.array) : nullptr;
    r["array_ci"] = row.array_measured ? as_measured(row.array_ci) : nullptr;
}

// A row: its facts, its figures, its notes, what each state gave, and
// the rounds (with, where the run classed each call, those while shared).
ordered row_json(const RowStats& row, bool states_kept) {
    ordered r;
    write_row_facts(r, row);
    write_headline(r, row);
    r["needs"] = row.missing.empty() ? nullptr : ordered(row.missing);
    if (!row.net_withheld.empty()) r["net_withheld"] = row.net_withheld;
    r["clock_ratio"] = row.clock_ratio ? rounded(*row.clock_ratio) : nullptr;
    if (row.clock_ratio) r["clock_ratio_ci"] = as_measured(row.clock_ratio_ci);
    r["proved"] = row.proved ? ordered(*row.proved) : nullptr;
    if (!row.by_state.empty()) r["by_state"] = by_state_json(row);
    if (states_kept) {
        r["shared_rounds"] = {{"cycles", shared_places(row.cycles_shared)},
                              {"net", shared_places(row.net_shared)},
                              {"tput", shared_places(row.tput_shared)},
                              {"array", shared_places(row.array_shared)}};
    }
    if (!row.per_call.empty()) r["per_call"] = per_call_json(row.per_call, states_kept);
    r["rounds"] = {{"cycles", rounds_json(row.cycles_rounds)},
                   {"net", rounds_json(row.net_rounds)},
                   {"tput", rounds_json(row.tput_rounds)},
                   {"array", rounds_json(row.array_rounds)}};
    return r;
}

}  // namespace

std::vector<std::string> run_effects(const RunInfo& run, const std::vector<RowStats>& rows) {
    std::vector<std::string> effects;
    if (!run.not_whole.empty()) effects.push_back(effect_not_whole);
    const bool clock_ratio_off =
        std::any_of(rows.begin(), rows.end(), [](const RowStats& row) { return row.clock_moved(); });
    if (run.clock_changed_after_wide() || clock_ratio_off) effects.push_back(effect_clock_after_wide);
    if (run.shared()) effects.push_back(effect_shared);
    return effects;
}

// parse_stats_record turns these names back into the two flags, so a name changed here has to
// change there too.
const char* measure_name(const Measure& measure) {
    return measure.latency && measure.throughput ? "both"
           : measure.latency                     ? "latency"
                                                 : "throughput";
}

std::string stats_json_text(const StatsRecord& record) {
    ordered out = record_head(stats_tool, record.machine, record.version);
    out["run"] = run_json(record.run);
    write_coverage(out, record.coverage, record.caveats);
    out["rows"] = ordered::array();
    for (const RowStats& row : record.rows) out["rows"].push_back(row_json(row, record.run.states_kept()));
    return with_digest(std::move(out), record.changed);
}

std::optional<StatsRecord> parse_stats_record(const std::string& text, std::string* problem) {
    const std::optional<RecordHead> head = parse_record(text, stats_tool, problem);
    if (!head) return std::nullopt;
    StatsRecord record;
    take_head(*head, &record);
    if (!read_run(*head, &record.run, problem) || !read_rows(head->rows, record.run, &record.rows, problem)) {
        return std::nullopt;
    }
    return record;
}
