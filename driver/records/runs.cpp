/*
 * Drives the two kinds of run, timings and exactness checks, and turns what they yield into
 * records and warning texts. run_timings() places the thread, lets collect_stats() measure, copies
 * the outcome into the record and then derives effects, proved marks and warnings from it.
 * run_checks() goes row by row, taking a result from the check cache where the key matches and
 * otherwise running the check and keeping its result. The two meet in that cache: full_check_key()
 * has to build the same keys that run_checks() stores under for the full range.
 */
#include "runs.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "isolated_check.h"
#include "loop_body.h"
#include "machine.h"
#include "placement.h"
#include "platform.h"
#include "record.h"
#include "text.h"

namespace {

// The steady clock does not jump when the system time is set, so the difference cannot go
// negative.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

StatsRecord run_timings(const char* tool, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, Measure measure,
                        std::optional<unsigned> cpu, volatile std::sig_atomic_t* interrupted) {
    StatsRecord record;
    record.version = tool_version();
    record.machine = describe_machine();
    // Comes before any clock reading or measurement, so that all of them happen under this
    // placement.
    const Placement placement = place_measuring_thread(cpu);
    for (const std::string& warning : placement.warnings) {
        std::fprintf(stderr, "%s: warning: %s\n", tool, warning.c_str());
    }
    const bool show_progress = platform::stderr_is_terminal();
    Rounds rounds;
    rounds.before_round = [&](unsigned round) {
        // Rounds count from 0, so round 0 of 12 shows as "round 1 of 12". The escape clears the
        // line first, so that a shorter text leaves no tail of a longer one.
        if (show_progress) std::fprintf(stderr, "\r\033[Kround %u of %u", round + 1, repeat);
    };
    // Reads the flag afresh at each call, so a signal that arrives during the run is seen. The
    // pointer must not be null: it is dereferenced again after the run.
    rounds.stop = [interrupted] { return *interrupted != 0; };

    RunInfo& run = record.run;
    run.date = utc_timestamp(std::time(nullptr));
    run.repeat = repeat;
    run.measure = measure;
    run.pinned = placement.pinned;
    run.priority_raised = placement.priority_raised;
    const std::uint64_t start_ticks = platform::read_time_stamp_counter();
    const std::uint64_t start_ns = platform::monotonic_nanoseconds();
    const Collected collected = collect_stats(every_row(), rows, features, repeat, rounds, measure);
    const std::uint64_t end_ticks = platform::read_time_stamp_counter();
    const std::uint64_t end_ns = platform::monotonic_nanoseconds();
    if (show_progress) std::fputs("\r\033[K", stderr);

    run.cpu = platform::current_processor();
    // Ticks per nanosecond are GHz: 6,000,000,000 ticks over 2,000,000,000 ns give 3.0. Both
    // clocks are read in the same order before and after, so the gap between the two reads largely
    // cancels out. Where no time has passed, 1 stands in for the divisor.
    run.tsc_ghz = static_cast<double>(end_ticks - start_ticks) /
                  static_cast<double>(end_ns > start_ns ? end_ns - start_ns : 1);
    run.interrupted = *interrupted != 0;
    run.rounds = collected.rounds;
    run.clock_disagreement = collected.clock_disagreement;
    run.clock_disagreement_after_wide = collected.clock_disagreement_after_wide;
    run.not_whole = collected.not_whole;
    run.round_disagreement = collected.round_disagreement;
    record.rows = collected.rows;
    // Takes the run and the rows as filled in above, so it has to stay after those assignments.
    run.effects = run_effects(run, record.rows);
    // Which of its bit scans were ever proved on this machine and build.
    if (std::optional<CheckCache> cache = open_check_cache(tool)) {
        for (RowStats& stats : record.rows) {
            const Row* row = find_row(every_row(), stats.name);
            // Rows not found by name, rows that are not whole scans and rows with missing
            // extensions are passed over, and their proved field stays as collect_stats() left it.
            // The same holds for every row when no cache can be opened.
            if (row == nullptr || !row->whole_scan() || !stats.missing.empty()) continue;
            bool proved = false;
            // Asks the cache for both settings of every_lane; an entry under either is enough.
            for (const bool every_lane : {false, true}) {
                const std::optional<std::string> key = full_check_key(*row, record.machine, every_lane);
                proved = proved || (key && cache->find(*key));
            }
            stats.proved = proved;
        }
    }
    for (const std::string& warning : run_warnings(record)) std::fprintf(stderr, "%s: warning: %s\n", tool, warning.c_str());
    return record;
}

// Works from the record alone and measures nothing. The order of the tests is the order in which
// the warnings are printed.
std::vector<std::string> run_warnings(const StatsRecord& record) {
    const RunInfo& run = record.run;
    std::vector<std::string> warnings;
    // The remark about net~ is added only for a chain without "clock" in its name.
    for (const NotWhole& chain : run.not_whole) {
        warnings.push_back(not_whole_text(chain) + ", which it takes on every x86-64 core" +
                           (chain.chain.find("clock") == std::string::npos
                                ? ": the net~ of the rows it is the baseline of is not given"
                                : ""));
    }
    // shared() has to be false where clock_disagreement holds no value, because the value is
    // dereferenced here without a test of its own. The next condition carries the same duty for
    // clock_disagreement_after_wide.
    if (run.shared()) warnings.push_back(shared_warning(*run.clock_disagreement));
    if (run.clock_changed_after_wide()) {
        warnings.push_back(formatted("the processor's clock changed after AVX-512 code: the clock chains were %.1f%% "
                                     "apart right after it and within %.1f%% at rest; its rows are converted at the "
                                     "clock at rest",
                                     std::fabs(*run.clock_disagreement_after_wide) * 100,
                                     std::fabs(run.clock_disagreement.value_or(0)) * 100));
    }
    for (const RowStats& row : record.rows) {
        // The distance from 1 counts in both directions, so a row that speeds the clock up is
        // reported as well as one that slows it.
        if (row.clock_ratio && std::fabs(*row.clock_ratio - 1) > whole_tolerance) warnings.push_back(clock_ratio_text(row));
    }
    // Counts the rows for a single warning about them all; state_split_texts() has the figures of
    // each row.
    const std::size_t moved = static_cast<std::size_t>(std::count_if(
        record.rows.begin(), record.rows.end(), [](const RowStats& row) { return !row.by_state.empty(); }));
    if (moved > 0) {
        const RoundsByState states = rounds_by_state(run.round_disagreement);
        warnings.push_back(formatted("the processor was shared with other work in %zu of the %u rounds: the "
                                     "figures of %zu rows moved with it beyond what the clock corrects, and "
                                     "their intervals span both states",
                                     states.shared.size(), run.rounds, moved));
    }
    return warnings;
}

// The row must have a clock_ratio. A ratio of 1.25 reads as "25% slower" and 0.90 as "10% faster".
// Exactly 1 would read as "0% faster", but run_warnings() does not ask for a text then.
std::string clock_ratio_text(const RowStats& row) {
    const double percent = std::fabs(*row.clock_ratio - 1) * 100;
    return formatted("%s runs the core %.0f%% %s than scalar code (its clock_ratio %.3f), and the code after it too",
                     row.name.c_str(), percent, *row.clock_ratio > 1 ? "slower" : "faster", *row.clock_ratio);
}

// One sentence for each figure in by_state, so a row whose figures did not split gives an empty
// list.
std::vector<std::string> state_split_texts(const RowStats& row) {
    std::vector<std::string> texts;
    for (const auto& [figure, split] : row.by_state) {
        texts.push_back(formatted("%s %s~ %.2f in the %zu rounds at rest, %.2f in the %zu while the processor was "
                                  "shared: its interval spans both",
                                  row.name.c_str(), figure.c_str(), split.at_rest, split.at_rest_rounds, split.shared,
                                  split.shared_rounds));
    }
    return texts;
}

// The sign tells which chain lagged and the size tells by how much: 0.031 says the one-cycle
// integer instructions ran 3.1% slow, -0.02 that the multiplier ran 2.0% slow.
std::string shared_warning(double disagreement) {
    const double percent = std::fabs(disagreement) * 100;
    if (disagreement > 0) {
        return formatted("the processor was shared with other work: its one-cycle integer instructions "
                         "ran %.1f%% slow (an ADD chain against an IMUL chain); rows that mix them with "
                         "vector instructions may be off by up to %.1f%%",
                         percent, percent);
    }
    return formatted("the processor was shared with other work: its multiplier ran %.1f%% slow (an IMUL "
                     "chain against an ADD chain); rows that multiply may be off by up to %.1f%%",
                     percent, percent);
}

// 0 asks for one thread per processor this process may use. The floor of 1 covers an empty list,
// so the result is never 0.
unsigned checking_threads(unsigned requested) {
    if (requested != 0) return requested;
    return std::max<unsigned>(1, static_cast<unsigned>(platform::allowed_processors().size()));
}

// Only the exact full range gets the sweep; a range one input short gives a null pointer. The
// pointer is to the shared full_sweep, which the caller does not own.
const Sweep* sweep_with(Range range) {
    return range.lo == 0 && range.hi == all_inputs ? &full_sweep : nullptr;
}

ExactnessRecord run_checks(std::span<const Row* const> rows, const CpuFeatures& features,
                           const CheckSettings& settings, volatile std::sig_atomic_t* interrupted) {
    ExactnessRecord record;
    record.version = tool_version();
    record.machine = describe_machine();
    record.date = utc_timestamp(std::time(nullptr));
    record.range = settings.range;
    record.threads = checking_threads(settings.threads);
    // A check after a timing (bsr_atlas's of its picks in every lane) must
    // not run every thread on the processor the timing pinned.
    platform::unpin();

    const bool show_progress = platform::stderr_is_terminal();
    const auto run_start = std::chrono::steady_clock::now();
    const double run_cpu_start = platform::process_cpu_seconds();
    std::size_t done = 0;
    for (const Row* row : rows) {
        ++done;
        const Features missing = missing_for(*row, features);
        RowReport report;
        // Assigns only the RowFacts part of the report. A description from what_it_does() is
        // passed for compiler rows alone; other rows pass an empty text.
        static_cast<RowFacts&>(report) =
            facts_of(*row, row->origin == MethodOrigin::compiler ? what_it_does(*row) : std::string());
        // A row with missing extensions gets no key and runs no check, yet it is still added to
        // the record, with the reason here.
        report.missing = missing == 0 ? "" : features_text(missing);
        // Without a key a result is neither looked up nor kept. The second setting is true only
        // for a full range on 64-bit lanes; full_check_key() repeats that condition, and the two
        // must change together, or run_timings() would not find the checks kept here.
        const std::optional<std::string> key =
            settings.cache != nullptr && missing == 0
                ? check_key(*row, {settings.range, sweep_with(settings.range) != nullptr && row->lane_bits == 64,
                                   settings.every_lane, record.machine})
                : std::nullopt;
        // recheck skips only the lookup: the key remains, so the fresh result is still handed to
        // the cache.
        const std::optional<CachedCheck> cached = key && !settings.recheck ? settings.cache->find(*key) : std::nullopt;
        // Tested before the cache, so a row listed in not_checked gets its reason even where a
        // cached result exists.
        if (const auto unprovable = settings.not_checked.find(row); unprovable != settings.not_checked.end()) {
            report.check.not_checked = unprovable->second;
        } else if (cached) {
            report.check = cached->check;
            // A cached result keeps the date of the check that produced it, while a fresh one
            // below gets this run's date.
            report.checked_on = cached->checked;
            report.from_cache = true;
        } else if (missing == 0) {
            Workers workers;
            workers.threads = record.threads;
            workers.every_lane = settings.every_lane;
            workers.hang_seconds = settings.hang_seconds;
            workers.progress = [&](double share) {
                if (show_progress) {
                    std::fprintf(stderr, "\r\033[K%s (%zu of %zu): %.0f%%", row->name, done,
                                 rows.size(), 100 * share);
                }
            };
            workers.stop = [interrupted] { return *interrupted != 0; };
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = platform::process_cpu_seconds();
            const Sweep* sweep = sweep_with(settings.range);
            report.check = checked_apart(*row) ? check_row_apart(*row, settings.range, workers, sweep)
                                               : check_row(*row, settings.range, workers, sweep);
            // Leaves before the result is kept or added, so a half-done check reaches neither the
            // cache nor the record. Rows finished earlier stay in both.
            if (report.check.interrupted) {
                record.interrupted = true;
                break;
            }
            report.seconds = seconds_since(start);
            report.cpu_seconds = platform::process_cpu_seconds() - cpu_start;
            report.checked_on = record.date;
            if (key) settings.cache->keep(*key, row->name, report.check, record.date);
        }
        record.rows.push_back(report);
    }
    if (show_progress) std::fputs("\r\033[K", stderr);
    record.seconds = seconds_since(run_start);
    record.cpu_seconds = platform::process_cpu_seconds() - run_cpu_start;
    return record;
}

// Nothing is returned where there is no default path, and callers then go on without a cache.
// Problems met while opening are printed as warnings and do not stop the tool.
std::optional<CheckCache> open_check_cache(const char* tool) {
    const std::optional<std::string> path = CheckCache::default_path();
    if (!path) return std::nullopt;
    std::vector<std::string> warnings;
    CheckCache cache = CheckCache::open(*path, &warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s: warning: %s\n", tool, warning.c_str());
    return cache;
}

// A failed save is only warned about, and the caller is not told.
void save_check_cache(const char* tool, const CheckCache& cache) {
    std::string problem;
    if (!cache.save(&problem)) {
        std::fprintf(stderr, "%s: warning: the check cache is not kept: %s\n", tool, problem.c_str());
    }
}

// The key of a check over the full range. Its 64-bit condition is what run_checks() arrives at
// when sweep_with() returns the full sweep.
std::optional<std::string> full_check_key(const Row& row, const Machine& machine, bool every_lane) {
    const Range all{0, all_inputs};
    return check_key(row, {all, row.lane_bits == 64, every_lane, machine});
}

// Goes by crashed and not_checked alone and stops at the first row with either; a record without
// rows gives false.
bool some_row_failed(const ExactnessRecord& record) {
    for (const RowReport& row : record.rows) {
        if (row.check.crashed || row.check.not_checked) return true;
    }
    return false;
}
