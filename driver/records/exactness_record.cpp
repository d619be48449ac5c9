#include "exactness_record.h"

#include <algorithm>
#include <bit>

#include "driver/platform/text.h"
#include "record_json.h"

namespace {

using ordered = nlohmann::ordered_json;
using json = nlohmann::json;

// A count or an input: null, or a whole number up to `max`.
bool read_whole(const json& value, const std::string& field, std::uint64_t max,
                std::optional<std::uint64_t>* out, std::string* problem) {
    out->reset();
    if (value.is_null()) return true;
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > max) {
        return fail(problem, field + " is not a whole number up to " + std::to_string(max));
    }
    *out = value.get<std::uint64_t>();
    return true;
}

// A result as the lane holds it, read signed: null, or a whole number of
// `lane_bits` bits (-2^31 to 2^31 - 1 for 32).
bool read_result(const json& value, const std::string& field, unsigned lane_bits,
                 std::optional<std::int64_t>* out, std::string* problem) {
    out->reset();
    if (value.is_null()) return true;
    const std::string bad = field + " is no " + std::to_string(lane_bits) + "-bit result";
    if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)) {
        return fail(problem, bad);
    }
    const auto lane = value.get<std::int64_t>();
    if (lane_bits < 64) {
        const std::int64_t most = (std::int64_t{1} << (lane_bits - 1)) - 1;
        if (lane < -most - 1 || lane > most) return fail(problem, bad);
    }
    *out = lane;
    return true;
}

// The nonzero inputs of `range` below the lane's top bit and from it.
Wrongs inputs_of(const Range& range, unsigned lane_bits) {
    const auto count = [&](std::uint64_t lo, std::uint64_t hi) {
        lo = std::max(lo, range.lo);
        hi = std::min(hi, range.hi);
        return hi > lo ? hi - lo : 0;
    };
    if (lane_bits == 64) return {count(1, all_inputs), 0};
    const std::uint64_t top_bit = 1ULL << (lane_bits - 1);
    return {count(1, top_bit), count(top_bit, 2 * top_bit)};
}

// What a record says of a row must be possible over its range (and its
// sweep): no more wrong inputs than it has, a first wrong input only where
// some are wrong, among the inputs checked, in a half with wrong ones; a
// crash within the range; what 0 gives only where 0 was checked.
bool possible(const RowReport& r, const Range& range, std::string* problem) {
    const RowCheck& c = r.check;
    const Wrongs inputs = inputs_of(range, r.lane_bits);
    if (c.swept > 0 ? c.wrong.total() > inputs.total() + c.swept
                    : c.wrong.below_top_bit > inputs.below_top_bit || c.wrong.from_top_bit > inputs.from_top_bit) {
        return fail(problem, "counts more wrong inputs than its range holds");
    }
    if (c.first) {
        const std::uint64_t x = c.first->x;
        const bool swept = c.swept > 0 && x >= all_inputs;
        if (x == 0 || (!swept && (x < range.lo || x >= range.hi))) {
            return fail(problem, "has a first_wrong outside its range");
        }
        const std::uint64_t top_bit = 1ULL << (r.lane_bits - 1);
        if ((x < top_bit ? c.wrong.below_top_bit : c.wrong.from_top_bit) == 0) {
            return fail(problem, "has a first_wrong where it counts none wrong");
        }
    } else if (c.wrong.total() > 0 && !c.crashed) {
        return fail(problem, "counts wrong inputs but names no first_wrong");
    }
    if (c.crashed && (c.crashed->inputs.lo >= c.crashed->inputs.hi || c.crashed->inputs.lo < range.lo ||
                      c.crashed->inputs.hi > range.hi)) {
        return fail(problem, "crashed outside its range");
    }
    if (c.zero_checked && range.lo != 0) return fail(problem, "says what 0 gives, which its range lacks");
    return true;
}

// The lanes of a register of `lanes` lanes, as an array of their numbers
// (null: none named); a lane beyond the register is refused.
bool read_lanes(const json& value, const std::string& field, std::size_t lanes, std::uint64_t* out,
                std::string* problem) {
    *out = 0;
    if (value.is_null()) return true;
    const std::size_t most = lanes == 0 ? 64 : lanes;
    if (!value.is_array()) return fail(problem, field + " is not an array of lanes");
    for (const json& lane : value) {
        if (!lane.is_number_unsigned() || lane.get<std::uint64_t>() >= most) {
            return fail(problem, field + " names a lane its register does not have");
        }
        *out |= 1ULL << lane.get<std::uint64_t>();
    }
    return true;
}

ordered lanes_json(std::uint64_t wrong_lanes) {
    if (wrong_lanes == 0) return nullptr;
    return lane_numbers(wrong_lanes);
}

ordered earlier_faults_json(const RowReport& r) {
    ordered faults = ordered::array();
    for (const EarlierFault& f : r.earlier_faults) {
        faults.push_back({{"input", f.input.x},
                          {"gives", f.input.gives},
                          {"lanes", lanes_json(f.input.lanes)},
                          {"every_lane", f.every_lane},
                          {"range", {{"lo", f.range.lo}, {"hi", f.range.hi}}},
                          {"coverage", f.swept ? "sweep" : "all"},
                          {"checked_on", f.checked_on}});
    }
    return faults;
}

// The faults of earlier checks that a row lists: each a wrong input of
// the lane's width, of a range that holds it (or of its sweep).
bool read_earlier_faults(const json& value, RowReport* r, std::string* problem) {
    if (value.is_null()) return true;
    if (!value.is_array()) return fail(problem, "earlier_faults is not an array");
    for (const json& f : value) {
        EarlierFault fault;
        std::optional<std::uint64_t> input;
        std::optional<std::int64_t> gives;
        const auto field = [&](const char* key) { return f.is_object() && f.contains(key) ? f[key] : json(); };
        const json range = field("range");
        if (!f.is_object() || !read_whole(field("input"), "earlier_faults: input", UINT64_MAX, &input, problem) ||
            !read_result(field("gives"), "earlier_faults: gives", r->lane_bits, &gives, problem) ||
            !read_lanes(field("lanes"), "earlier_faults: lanes", lanes_in_register(*r), &fault.input.lanes, problem) ||
            !read_text(field("checked_on"), "earlier_faults: checked_on", &fault.checked_on, problem)) {
            return false;
        }
        if (!range.is_object() || !range.contains("lo") || !range.contains("hi") || !range["lo"].is_number_unsigned() ||
            !range["hi"].is_number_unsigned()) {
            return fail(problem, "earlier_faults: range is not {\"lo\", \"hi\"}");
        }
        fault.range = {range["lo"].get<std::uint64_t>(), range["hi"].get<std::uint64_t>()};
        fault.swept = field("coverage") == "sweep";
        fault.every_lane = read_flag(f, "every_lane");
        const bool in_range = input && *input >= fault.range.lo && *input < fault.range.hi;
        const bool in_sweep = input && fault.swept && *input >= all_inputs;
        if (!input || !gives || *input == 0 || (!in_range && !in_sweep)) {
            return fail(problem, "earlier_faults: a fault outside the inputs of the check that found it");
        }
        fault.input.x = *input;
        fault.input.gives = *gives;
        r->earlier_faults.push_back(fault);
    }
    return true;
}

// A row's field, null where it has none.
json field_of(const json& row, const char* key) { return row.contains(key) ? row[key] : json(); }

// What a check counted: the wrong inputs below the lanes' top bit and from
// it, the first wrong one, what 0 gives, and the inputs checked (a sweep
// of 64-bit lanes beyond those of the range).
struct Counts {
    std::optional<std::uint64_t> below, from, first, checked;
    std::optional<std::int64_t> gives, zero;
};
bool read_counts(const json& row, const Range& range, RowReport* r, Counts* c, std::string* problem) {
    const auto field = [&](const char* key) { return field_of(row, key); };
    const std::string top = top_bit_text(r->lane_bits);
    const std::string below_key = "wrong_below_" + top, from_key = "wrong_from_" + top;
    const std::uint64_t most = r->lane_bits == 64 ? UINT64_MAX : 1ULL << (r->lane_bits - 1);
    if (!read_whole(field(below_key.c_str()), below_key, most, &c->below, problem) ||
        !read_whole(field(from_key.c_str()), from_key, most, &c->from, problem) ||
        !read_whole(field("first_wrong"), "first_wrong",
                    r->lane_bits == 64 ? UINT64_MAX : (2ULL << (r->lane_bits - 1)) - 1, &c->first, problem) ||
        !read_result(field("first_wrong_gives"), "first_wrong_gives", r->lane_bits, &c->gives, problem) ||
        !read_result(field("zero_gives") == "varies" ? json() : field("zero_gives"), "zero_gives", r->lane_bits,
                     &c->zero, problem) ||
        !read_whole(field("inputs_checked"), "inputs_checked", UINT64_MAX, &c->checked, problem)) {
        return false;
    }
    const json coverage = field("coverage");
    if (coverage == "sweep") {
        const std::uint64_t in_range = inputs_of(range, r->lane_bits).total();
        if (r->lane_bits != 64 || !c->checked || *c->checked <= in_range) {
            return fail(problem, "says it swept, without the inputs_checked of a sweep of 64-bit lanes");
        }
        r->check.swept = *c->checked - in_range;
    } else if (!coverage.is_null() && coverage != "all") {
        return fail(problem, "coverage is not \"all\" or \"sweep\"");
    }
    return true;
}

// Why a row has no counts, where it has none: what the machine lacks to
// run it, its crash, or why it was not checked.
bool read_no_counts(const json& row, RowReport* r, std::string* problem) {
    const json needs = field_of(row, "needs");
    if (!needs.is_null() && !read_text(needs, "needs", &r->missing, problem)) return false;
    const json crashed = field_of(row, "crashed");
    if (crashed.is_object()) {
        const json signal = crashed.value("signal", json());
        const json inputs = crashed.value("inputs", json());
        std::string signal_text;
        if (!read_text(signal, "crashed: signal", &signal_text, problem)) return false;
        if (!inputs.is_array() || inputs.size() != 2 || !inputs[0].is_number_unsigned() ||
            !inputs[1].is_number_unsigned()) {
            return fail(problem, "crashed is not {\"signal\", \"inputs\": [lo, hi]}");
        }
        r->check.crashed = Crash{signal_text, {inputs[0].get<std::uint64_t>(), inputs[1].get<std::uint64_t>()}};
    } else if (!crashed.is_null()) {
        return fail(problem, "crashed is not {\"signal\", \"inputs\": [lo, hi]}");
    }
    const json not_checked = field_of(row, "not_checked");
    if (!not_checked.is_null()) {
        std::string why;
        if (!read_text(not_checked, "not_checked", &why, problem)) return false;
        r->check.not_checked = why;
    }
    return true;
}

// How the check ran: in every lane or one, from the cache or skipped, the
// lanes of its first fault, the faults of earlier checks, where and how
// long it took (kept so that a record written again from this one says
// it too).
bool read_how_checked(const json& row, RowReport* r, std::uint64_t* first_lanes, std::string* problem) {
    r->check.every_lane = read_flag(row, "every_lane");
    r->from_cache = read_flag(row, "from_cache");
    r->skipped = read_flag(row, "skipped") && r->check.not_checked.has_value();
    if (!read_lanes(field_of(row, "first_wrong_lanes"), "first_wrong_lanes", lanes_in_register(*r), first_lanes,
                    problem) ||
        !read_earlier_faults(field_of(row, "earlier_faults"), r, problem)) {
        return false;
    }
    const json checked_on = field_of(row, "checked_on");
    if (!checked_on.is_null() && !read_text(checked_on, "checked_on", &r->checked_on, problem)) return false;
    std::optional<double> seconds, cpu_seconds;
    if (!read_figure(field_of(row, "seconds"), "seconds", false, &seconds, problem) ||
        !read_figure(field_of(row, "cpu_seconds"), "cpu_seconds", false, &cpu_seconds, problem)) {
        return false;
    }
    r->seconds = std::max(0.0, seconds.value_or(0));
    r->cpu_seconds = std::max(0.0, cpu_seconds.value_or(0));
    return true;
}

bool read_row(const json& row, const Range& range, RowReport* r, std::string* problem) {
    Counts c;
    std::uint64_t first_lanes = 0;
    if (!read_row_facts(row, r, problem) || !read_counts(row, range, r, &c, problem) ||
        !read_no_counts(row, r, problem) || !read_how_checked(row, r, &first_lanes, problem)) {
        return false;
    }
    if (r->missing.empty() && !r->check.crashed && !r->check.not_checked && (!c.below || !c.from)) {
        return fail(problem, "has no counts, no crash, no needs and no reason it was not checked");
    }
    r->check.wrong = {c.below.value_or(0), c.from.value_or(0)};
    if (c.first) r->check.first = WrongInput{*c.first, c.gives.value_or(0), first_lanes};
    if (c.zero) r->check.zero = *c.zero;
    // Schema 1 wrote "varies" where zero_gives varied.
    const json zero_varies = field_of(row, "zero_varies");
    const bool varies = zero_varies.is_boolean() ? zero_varies.get<bool>() : field_of(row, "zero_gives") == "varies";
    r->check.zero_checked = c.zero.has_value() || varies;
    return possible(*r, range, problem);
}

}  // namespace

std::string exactness_json_text(const ExactnessRecord& record) {
    ordered out = record_head(exactness_tool, record.machine, record.version);
    out["run"] = {{"date", record.date},
                  {"range", {{"lo", record.range.lo}, {"hi", record.range.hi}}},
                  {"threads", record.threads},
                  {"seconds", record.seconds},
                  {"cpu_seconds", record.cpu_seconds},
                  {"interrupted", record.interrupted}};
    write_coverage(out, record.coverage, record.caveats);
    out["rows"] = ordered::array();
    for (const RowReport& r : record.rows) {
        ordered row;
        write_row_facts(row, r);
        const RowCheck& c = r.check;
        const bool checked = r.missing.empty() && !c.crashed && !c.not_checked;
        const std::string top = top_bit_text(r.lane_bits);
        row["wrong_below_" + top] = checked ? ordered(c.wrong.below_top_bit) : nullptr;
        row["wrong_from_" + top] = checked ? ordered(c.wrong.from_top_bit) : nullptr;
        row["coverage"] = checked ? ordered(c.swept > 0 ? "sweep" : "all") : nullptr;
        row["inputs_checked"] = checked ? ordered(checked_inputs(record.range, r)) : nullptr;
        row["first_wrong"] = c.first ? ordered(c.first->x) : nullptr;
        row["first_wrong_gives"] = c.first ? ordered(c.first->gives) : nullptr;
        row["first_wrong_lanes"] = c.first ? lanes_json(c.first->lanes) : nullptr;
        // A number where 0 was checked and gives one value; null otherwise,
        // zero_varies telling the two apart.
        row["zero_gives"] = c.zero ? ordered(*c.zero) : nullptr;
        row["zero_varies"] = checked && c.zero_checked && !c.zero;
        row["needs"] = r.missing.empty() ? nullptr : ordered(r.missing);
        row["crashed"] = c.crashed ? ordered{{"signal", c.crashed->signal},
                                             {"inputs", {c.crashed->inputs.lo, c.crashed->inputs.hi}}}
                                   : ordered(nullptr);
        row["not_checked"] = c.not_checked ? ordered(*c.not_checked) : ordered(nullptr);
        row["every_lane"] = checked && c.every_lane;
        row["from_cache"] = r.from_cache;
        if (r.skipped) row["skipped"] = true;
        row["checked_on"] = r.checked_on.empty() ? ordered(nullptr) : ordered(r.checked_on);
        row["earlier_faults"] = earlier_faults_json(r);
        row["seconds"] = r.seconds;
        row["cpu_seconds"] = r.cpu_seconds;
        out["rows"].push_back(row);
    }
    return with_digest(std::move(out), record.changed);
}

std::optional<ExactnessRecord> parse_exactness_record(const std::string& text, std::string* problem) {
    const std::optional<RecordHead> head = parse_record(text, exactness_tool, problem);
    if (!head) return std::nullopt;
    ExactnessRecord record;
    take_head(*head, &record);
    const json& run = head->run;
    record.date = head->date;
    const json range = run.contains("range") ? run["range"] : json();
    if (!range.is_object() || !range.contains("lo") || !range.contains("hi") ||
        !range["lo"].is_number_unsigned() || !range["hi"].is_number_unsigned() ||
        range["lo"].get<std::uint64_t>() >= range["hi"].get<std::uint64_t>() ||
        range["hi"].get<std::uint64_t>() > all_inputs) {
        *problem = "no range of inputs";
        return std::nullopt;
    }
    record.range = {range["lo"].get<std::uint64_t>(), range["hi"].get<std::uint64_t>()};
    record.interrupted = read_flag(run, "interrupted");
    record.threads = run.contains("threads") && run["threads"].is_number_unsigned()
                         ? run["threads"].get<unsigned>() : 1;
    std::optional<double> seconds, cpu_seconds;
    if (!read_figure(run.value("seconds", json()), "run seconds", false, &seconds, problem) ||
        !read_figure(run.value("cpu_seconds", json()), "run cpu_seconds", false, &cpu_seconds, problem)) {
        return std::nullopt;
    }
    record.seconds = std::max(0.0, seconds.value_or(0));
    record.cpu_seconds = std::max(0.0, cpu_seconds.value_or(0));
    std::size_t index = 0;
    std::vector<std::string> names;
    for (const json& row : head->rows) {
        ++index;
        RowReport r;
        if (!read_row(row, record.range, &r, problem)) {
            *problem = "row " + std::to_string(index) + " " + *problem;
            return std::nullopt;
        }
        names.push_back(r.name);
        record.rows.push_back(r);
    }
    if (!each_row_once(names, problem)) return std::nullopt;
    return record;
}

std::vector<unsigned> lane_widths_of(const ExactnessRecord& record) {
    std::vector<unsigned> widths;
    for (const RowReport& r : record.rows) widths.push_back(r.lane_bits);
    std::sort(widths.begin(), widths.end());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    return widths;
}

std::uint64_t checked_inputs(const Range& range, const RowReport& row) {
    return inputs_of(range, row.lane_bits).total() + row.check.swept;
}

std::string lane_text(std::int64_t value) { return std::to_string(value); }

std::string top_bit_text(unsigned lane_bits) { return "2^" + std::to_string(lane_bits - 1); }

std::string input_text(std::uint64_t x, unsigned lane_bits) {
    return formatted("0x%0*llX", static_cast<int>(lane_bits / 4), static_cast<unsigned long long>(x));
}

std::string lanes_text(std::uint64_t wrong_lanes, std::size_t lanes) {
    if (wrong_lanes == 0) return "";
    if (lanes > 1 && wrong_lanes == all_lanes(lanes)) return "every lane";
    std::string text = std::popcount(wrong_lanes) == 1 ? "lane " : "lanes ";
    for (const unsigned lane : lane_numbers(wrong_lanes)) {
        if (text.back() != ' ') text += ", ";
        text += std::to_string(lane);
    }
    return text;
}

std::vector<unsigned> lane_numbers(std::uint64_t wrong_lanes) {
    std::vector<unsigned> lanes;
    for (unsigned lane = 0; lane < 64; ++lane) {
        if ((wrong_lanes >> lane) & 1) lanes.push_back(lane);
    }
    return lanes;
}

std::size_t lanes_in_register(const RowFacts& row) { return row.register_bits / row.lane_bits; }

bool found_earlier(const RowReport& row, std::uint64_t x) {
    return std::any_of(row.earlier_faults.begin(), row.earlier_faults.end(),
                       [x](const EarlierFault& fault) { return fault.input.x == x; });
}

std::string earlier_fault_text(const EarlierFault& fault, const RowFacts& row) {
    std::string text = input_text(fault.input.x, row.lane_bits) + " gives " + lane_text(fault.input.gives);
    const std::string lanes = lanes_text(fault.input.lanes, lanes_in_register(row));
    if (!lanes.empty()) text += " in " + lanes;
    return text + ", found by a check " + (fault.every_lane ? "in every lane" : "side by side") + " of " +
           range_text(fault.range) + (fault.swept ? " and the sweep" : "") + " on " + fault.checked_on.substr(0, 10);
}

std::string range_text(const Range& range) {
    return formatted("[0x%08llX, 0x%08llX)", static_cast<unsigned long long>(range.lo),
                     static_cast<unsigned long long>(range.hi));
}

std::string crash_text(const Crash& crash) { return printable(crash.signal) + " in " + range_text(crash.inputs); }

std::string zero_text(const RowCheck& check, const std::string& unchecked) {
    if (!check.zero_checked) return unchecked;
    return check.zero ? lane_text(*check.zero) : "varies";
}
