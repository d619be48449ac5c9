#include "stats_record.h"

#include <algorithm>
#include <cmath>

#include "record_json.h"

namespace {

using ordered = nlohmann::ordered_json;
using json = nlohmann::json;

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
    out->reset();
    if (value.is_null()) return true;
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
    out->clear();
    if (value.is_null()) return true;
    if (!value.is_array() || value.size() > rounds) {
        return fail(problem, field + " is not a list of the " + std::to_string(rounds) + " rounds");
    }
    for (const json& figure : value) {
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
    if (!interval || (interval->lo <= figure && figure <= interval->hi)) return true;
    return fail(problem, field + " lies outside its own interval");
}

// Whether a figure read (and its interval) is what its rounds give: their
// median and run_interval, rounded as the record writes them.
bool agrees_with_its_rounds(const std::optional<double>& figure, const std::optional<Interval>& interval,
                            const std::vector<double>& per_round, const RoundsByState& states, double confidence,
                            const std::string& field, std::string* problem) {
    if (!figure || per_round.empty()) return true;
    // Rounds written to four decimals, figures to three.
    constexpr double tolerance = 0.0011;
    const auto near = [&](double a, double b) { return std::fabs(a - b) <= tolerance + 1e-9 * std::fabs(b); };
    if (!near(*figure, summarize(per_round).median)) {
        return fail(problem, field + " is not the median of its rounds");
    }
    const std::optional<Interval> recomputed = run_interval(per_round, states.groups(), confidence);
    if (recomputed && (!interval || !near(interval->lo, recomputed->lo) || !near(interval->hi, recomputed->hi))) {
        return fail(problem, field + "_ci is not the interval of its rounds");
    }
    return true;
}

// A dispatcher's per_call: a list of {"elements", "cycles", "cycles_ci",
// "rounds"}, each figure within its interval and what its rounds give.
bool read_per_call(const json& value, unsigned rounds, const RoundsByState& states, double confidence,
                   std::vector<PerCall>* out, std::string* problem) {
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
        if (!within_its_interval(*cycles, read.cycles_ci, field + " cycles", problem) ||
            !agrees_with_its_rounds(cycles, read.cycles_ci, read.rounds, states, confidence, field + " cycles", problem)) {
            return false;
        }
        read.cycles = *cycles;
        out->push_back(std::move(read));
    }
    return true;
}

bool read_row(const json& row, unsigned rounds, const RoundsByState& states, double confidence, RowStats* s,
              std::string* problem) {
    if (!read_row_facts(row, s, problem)) return false;
    const auto field = [&](const char* key) { return row.contains(key) ? row[key] : json(); };
    std::optional<double> min, median, max, cycles, net, tput, lanes, array;
    if (!read_figure(field("min"), "min", true, &min, problem) ||
        !read_figure(field("median"), "median", true, &median, problem) ||
        !read_figure(field("max"), "max", true, &max, problem) ||
        !read_figure(field("cycles"), "cycles", true, &cycles, problem) ||
        !read_figure(field("net"), "net", false, &net, problem) ||
        !read_figure(field("tput"), "tput", true, &tput, problem) ||
        !read_figure(field("lanes_per_cycle"), "lanes_per_cycle", true, &lanes, problem) ||
        !read_figure(field("array"), "array", true, &array, problem) ||
        !read_interval(field("array_ci"), "array_ci", &s->array_ci, problem) ||
        !read_interval(field("cycles_ci"), "cycles_ci", &s->cycles_ci, problem) ||
        !read_interval(field("net_ci"), "net_ci", &s->net_ci, problem) ||
        !read_interval(field("tput_ci"), "tput_ci", &s->tput_ci, problem)) {
        return false;
    }
    if ((cycles && !within_its_interval(*cycles, s->cycles_ci, "cycles", problem)) ||
        (net && !within_its_interval(*net, s->net_ci, "net", problem)) ||
        (tput && !within_its_interval(*tput, s->tput_ci, "tput", problem)) ||
        (array && !within_its_interval(*array, s->array_ci, "array", problem))) {
        return false;
    }
    const json per_round = field("rounds");
    if (!per_round.is_null() && !per_round.is_object()) return fail(problem, "rounds is not an object");
    const auto round_field = [&](const char* key) {
        return per_round.is_object() && per_round.contains(key) ? per_round[key] : json();
    };
    if (!read_rounds(round_field("cycles"), "rounds.cycles", true, rounds, &s->cycles_rounds, problem) ||
        !read_rounds(round_field("net"), "rounds.net", false, rounds, &s->net_rounds, problem) ||
        !read_rounds(round_field("tput"), "rounds.tput", true, rounds, &s->tput_rounds, problem) ||
        !read_rounds(round_field("array"), "rounds.array", true, rounds, &s->array_rounds, problem)) {
        return false;
    }
    // Each headline figure must be what its rounds give, where the record
    // kept every round: the median of them, and their interval where
    // they give one (both as written, to three decimals from rounds to
    // four).
    if (!agrees_with_its_rounds(cycles, s->cycles_ci, s->cycles_rounds, states, confidence, "cycles", problem) ||
        !agrees_with_its_rounds(net, s->net_ci, s->net_rounds, states, confidence, "net", problem) ||
        !agrees_with_its_rounds(tput, s->tput_ci, s->tput_rounds, states, confidence, "tput", problem) ||
        !agrees_with_its_rounds(array, s->array_ci, s->array_rounds, states, confidence, "array", problem)) {
        return false;
    }
    // What moved with the processor's state is drawn from the rounds again,
    // never taken from the file.
    for (const auto& [name, figures] : {std::pair{"cycles", &s->cycles_rounds}, std::pair{"net", &s->net_rounds},
                                          std::pair{"tput", &s->tput_rounds}, std::pair{"array", &s->array_rounds}}) {
        if (const std::optional<StateSplit> split = state_split(*figures, states)) s->by_state[name] = *split;
    }
    if (cycles) {
        s->measured = true;
        s->cycles = *cycles;
        s->net = net.value_or(std::nan(""));
        s->ticks = {min.value_or(0), median.value_or(0), max.value_or(0)};
    }
    if (tput) {
        s->throughput_measured = true;
        s->tput = *tput;
        s->lanes_per_cycle = lanes.value_or(0);
    }
    if (array) {
        s->array_measured = true;
        s->array = *array;
    }
    const json needs = field("needs");
    if (!needs.is_null() && !read_text(needs, "needs", &s->missing, problem)) return false;
    const json withheld = field("net_withheld");
    if (!withheld.is_null() && !read_text(withheld, "net_withheld", &s->net_withheld, problem)) return false;
    std::optional<double> clock_ratio;
    if (!read_figure(field("clock_ratio"), "clock_ratio", true, &clock_ratio, problem)) return false;
    s->clock_ratio = clock_ratio;
    const json proved = field("proved");
    if (proved.is_boolean()) s->proved = proved.get<bool>();
    return read_per_call(field("per_call"), rounds, states, confidence, &s->per_call, problem);
}

}  // namespace

std::vector<std::string> run_effects(const RunInfo& run, const std::vector<RowStats>& rows) {
    std::vector<std::string> effects;
    if (!run.not_whole.empty()) effects.push_back(effect_not_whole);
    const bool clock_ratio_off = std::any_of(rows.begin(), rows.end(), [](const RowStats& row) {
        return row.clock_ratio && std::fabs(*row.clock_ratio - 1) > whole_tolerance;
    });
    if (run.clock_changed_after_wide() || clock_ratio_off) effects.push_back(effect_clock_after_wide);
    if (run.shared()) effects.push_back(effect_shared);
    return effects;
}

const char* measure_name(const Measure& measure) {
    return measure.latency && measure.throughput ? "both"
           : measure.latency                     ? "latency"
                                                 : "throughput";
}

std::string stats_json_text(const StatsRecord& record) {
    ordered out = record_head(stats_tool, record.machine, record.version);
    const RunInfo& run = record.run;
    out["run"] = {{"date", run.date},
                  {"repeat", run.repeat},
                  {"measure", measure_name(run.measure)},
                  {"cpu", run.cpu},
                  {"pinned", run.pinned},
                  {"priority_raised", run.priority_raised},
                  {"tsc_ghz", rounded(run.tsc_ghz)},
                  {"interrupted", run.interrupted},
                  {"rounds", run.rounds},
                  {"clock_disagreement",
                   run.clock_disagreement ? ordered(std::round(*run.clock_disagreement * 1e4) / 1e4) : nullptr},
                  {"clock_disagreement_after_wide",
                   run.clock_disagreement_after_wide
                       ? ordered(std::round(*run.clock_disagreement_after_wide * 1e4) / 1e4)
                       : nullptr}};
    out["run"]["not_whole"] = ordered::array();
    for (const NotWhole& chain : run.not_whole) {
        out["run"]["not_whole"].push_back(
            {{"chain", chain.chain}, {"cycles", rounded(chain.cycles)}, {"clock", chain.clock}});
    }
    out["run"]["effects"] = run.effects;
    const auto per_round = [](const std::vector<double>& figures) {
        ordered list = ordered::array();
        for (double figure : figures) list.push_back(as_measured(figure));
        return list;
    };
    out["run"]["round_disagreement"] = per_round(run.round_disagreement);
    out["run"]["confidence"] = run.confidence;
    write_coverage(out, record.coverage, record.caveats);
    out["rows"] = ordered::array();
    for (const RowStats& row : record.rows) {
        ordered r;
        write_row_facts(r, row);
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
        r["needs"] = row.missing.empty() ? nullptr : ordered(row.missing);
        if (!row.net_withheld.empty()) r["net_withheld"] = row.net_withheld;
        r["clock_ratio"] = row.clock_ratio ? rounded(*row.clock_ratio) : nullptr;
        r["proved"] = row.proved ? ordered(*row.proved) : nullptr;
        if (!row.by_state.empty()) {
            ordered& by_state = r["by_state"];
            for (const auto& [figure, split] : row.by_state) {
                by_state[figure] = {{"at_rest", rounded(split.at_rest)},
                                    {"shared", rounded(split.shared)},
                                    {"rounds", {split.at_rest_rounds, split.shared_rounds}}};
            }
        }
        if (!row.per_call.empty()) {
            r["per_call"] = ordered::array();
            for (const PerCall& call : row.per_call) {
                r["per_call"].push_back({{"elements", call.elements},
                                         {"cycles", as_measured(call.cycles)},
                                         {"cycles_ci", as_measured(call.cycles_ci)},
                                         {"rounds", per_round(call.rounds)}});
            }
        }
        r["rounds"] = {{"cycles", per_round(row.cycles_rounds)},
                       {"net", per_round(row.net_rounds)},
                       {"tput", per_round(row.tput_rounds)},
                       {"array", per_round(row.array_rounds)}};
        out["rows"].push_back(r);
    }
    return with_digest(std::move(out), record.changed);
}

std::optional<StatsRecord> parse_stats_record(const std::string& text, std::string* problem) {
    const std::optional<RecordHead> head = parse_record(text, stats_tool, problem);
    if (!head) return std::nullopt;
    StatsRecord record;
    record.version = head->version;
    record.changed = head->changed;
    record.machine = head->machine;
    record.coverage = head->coverage;
    record.caveats = head->caveats;
    const json& run = head->run;
    record.run.date = head->date;
    const auto whole = [&](const char* key) {
        return run.contains(key) && run[key].is_number_unsigned() ? run[key].get<unsigned>() : 0U;
    };
    record.run.repeat = whole("repeat");
    record.run.rounds = whole("rounds");
    record.run.cpu = whole("cpu");
    const std::string measure = run.contains("measure") && run["measure"].is_string()
                                    ? run["measure"].get<std::string>() : "both";
    record.run.measure = {measure != "throughput", measure != "latency"};
    record.run.interrupted = read_flag(run, "interrupted");
    record.run.pinned = read_flag(run, "pinned");
    record.run.priority_raised = read_flag(run, "priority_raised");
    std::optional<double> tsc_ghz;
    if (!read_figure(run.value("tsc_ghz", json()), "run tsc_ghz", false, &tsc_ghz, problem)) return std::nullopt;
    record.run.tsc_ghz = std::max(0.0, tsc_ghz.value_or(0));
    if (run.contains("clock_disagreement")) {
        std::optional<double> disagreement;
        if (!read_figure(run["clock_disagreement"], "run clock_disagreement", false, &disagreement, problem)) {
            return std::nullopt;
        }
        if (disagreement && std::fabs(*disagreement) >= 1) {
            *problem = "run clock_disagreement is beyond 100%, which no two clocks of one run are";
            return std::nullopt;
        }
        record.run.clock_disagreement = disagreement;
    }
    if (run.contains("clock_disagreement_after_wide")) {
        std::optional<double> after_wide;
        if (!read_figure(run["clock_disagreement_after_wide"], "run clock_disagreement_after_wide", false,
                         &after_wide, problem)) {
            return std::nullopt;
        }
        record.run.clock_disagreement_after_wide = after_wide;
    }
    if (run.contains("not_whole")) {
        if (!run["not_whole"].is_array()) return fail(problem, "run not_whole is not a list"), std::nullopt;
        for (const json& chain : run["not_whole"]) {
            NotWhole read;
            std::optional<double> cycles;
            if (!chain.is_object() || !read_text(chain.value("chain", json()), "run not_whole chain", &read.chain, problem) ||
                !read_figure(chain.value("cycles", json()), "run not_whole cycles", true, &cycles, problem) || !cycles) {
                if (problem->empty()) *problem = "run not_whole holds no chain";
                return std::nullopt;
            }
            read.cycles = *cycles;
            // Records before "clock" was kept: a clock chain is no row.
            const json clock = chain.value("clock", json(known_row(read.chain) == nullptr));
            if (!clock.is_boolean()) return fail(problem, "run not_whole clock is not true or false"), std::nullopt;
            read.clock = clock.get<bool>();
            record.run.not_whole.push_back(read);
        }
    }
    if (run.contains("effects")) {
        if (!run["effects"].is_array()) return fail(problem, "run effects is not a list"), std::nullopt;
        for (const json& effect : run["effects"]) {
            std::string said;
            if (!read_text(effect, "run effects", &said, problem)) return std::nullopt;
            record.run.effects.push_back(said);
        }
    }
    if (run.contains("round_disagreement") &&
        !read_rounds(run["round_disagreement"], "run round_disagreement", false, record.run.rounds,
                     &record.run.round_disagreement, problem)) {
        return std::nullopt;
    }
    std::optional<double> confidence;
    if (!read_figure(run.value("confidence", json()), "run confidence", true, &confidence, problem)) return std::nullopt;
    if (confidence && (*confidence < 0.5 || *confidence >= 1)) {
        *problem = "run confidence is not between 0.5 and 1";
        return std::nullopt;
    }
    record.run.confidence = confidence.value_or(0.95);
    // Rounds are classed by their state only where the record kept it of
    // every one of them.
    const RoundsByState states = record.run.round_disagreement.size() == record.run.rounds
                                     ? rounds_by_state(record.run.round_disagreement)
                                     : RoundsByState{};
    std::size_t index = 0;
    std::vector<std::string> names;
    for (const json& row : head->rows) {
        ++index;
        RowStats s;
        if (!read_row(row, record.run.rounds, states, record.run.confidence, &s, problem)) {
            *problem = "row " + std::to_string(index) + " " + *problem;
            return std::nullopt;
        }
        names.push_back(s.name);
        record.rows.push_back(s);
    }
    if (!each_row_once(names, problem)) return std::nullopt;
    return record;
}
