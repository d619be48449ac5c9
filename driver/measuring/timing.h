// Repeated timings of rows: each kernel called once untimed and then in
// rounds, each round in an order of its own, every call turned into core
// cycles against the clock read just before and just after it (clock.h),
// with 95% intervals of the medians.
#ifndef BSR_LATENCY_DRIVER_TIMING_H
#define BSR_LATENCY_DRIVER_TIMING_H

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "clock.h"
#include "core_state.h"
#include "driver/platform/cpu.h"
#include "driver/registry/run_table.h"
#include "statistics.h"

// What a run measures of each row: the latency of its chain, the
// throughput of its steps on independent chains (and, of a whole bit scan,
// of its batch over an array), or both.
struct Measure {
    bool latency = true;
    bool throughput = true;
};

// ---- the state of the processor ----

// How many timed calls of a run found the core at rest and how many shared
// (core_state.h): how much of the run was shared.
struct CallsByState {
    std::size_t at_rest = 0, shared = 0;
    double shared_share() const {
        return at_rest + shared == 0 ? 0 : static_cast<double>(shared) / static_cast<double>(at_rest + shared);
    }
};

// Records made before each call was classed kept the state of each round
// instead (the median disagreement of its clock readings): their rounds by
// that state, so that a reader checks their intervals as they were drawn.
struct RoundsByState {
    std::vector<std::size_t> at_rest, shared;

    std::vector<std::vector<std::size_t>> groups() const { return {at_rest, shared}; }
};
RoundsByState rounds_by_state(const std::vector<double>& round_disagreement);

// The split of `per_round` by those rounds' states where each state holds
// enough rounds for an interval of its own and the two intervals are
// apart; none elsewhere (how such records marked a figure that moved).
std::optional<StateSplit> state_split(const std::vector<double>& per_round, const RoundsByState& states);

// A dispatcher row's cost of one call on `elements` elements (call_timing.h).
struct PerCall {
    std::size_t elements = 0;
    double cycles = 0;  // core cycles a call, the median over the rounds
    std::optional<Interval> cycles_ci{};
    std::vector<double> rounds{};
    std::vector<bool> shared{};  // of each round, whether the core was shared
};

// A row's figures, with its facts.
struct RowStats : RowFacts {
    std::string missing{};  // what this processor lacks to run the row ("SSE4.1"); empty if it could
    bool measured = false;  // the latency figures; false also where no round was completed
    Summary ticks{};        // ticks per step over the timed calls
    double cycles = 0;      // core cycles per step, estimated against the calibration
    double net = 0;         // the same less the domain baseline's, round by round
    bool throughput_measured = false;
    double tput = 0;             // core cycles per step on independent chains
    double lanes_per_cycle = 0;  // the lanes one step works on, over tput
    // Lanes per cycle of the step over an array in the L1 cache
    // (array_timing.h): of a whole bit scan, where throughput is measured.
    bool array_measured = false;
    double array = 0;
    // 95% intervals of cycles, net, tput and array; none with too few rounds.
    std::optional<Interval> cycles_ci{}, net_ci{}, tput_ci{}, array_ci{};
    // The figures of each round, whose medians the figures are: what a
    // comparison of two runs ranks (none in a record that did not keep them).
    std::vector<double> cycles_rounds{}, net_rounds{}, tput_rounds{}, array_rounds{};
    // Of each of those rounds, whether the core was shared in it (a net
    // round: in the row's call or its baseline's); empty where not known (a
    // record made before each call was classed).
    std::vector<bool> cycles_shared{}, net_shared{}, tput_shared{}, array_shared{};
    // Why net~ is not given, where its baseline did not read a whole
    // number of cycles ("sse_nothing reads 1.67 cycles"); empty where it is.
    std::string net_withheld{};
    // Of a whole bit scan: whether its code was ever checked on this
    // machine and build (the check cache holds its check over every
    // input); none where not a whole bit scan, or not known.
    std::optional<bool> proved{};
    // Of a dispatcher (bsr::highest_bits), where throughput is measured:
    // its cost per call on each of call_elements, fewest first.
    std::vector<PerCall> per_call{};
    // Of a row of AVX-512 code: the core's clock right after its own code
    // against the scalar clock at rest, the median over the rounds (1.06:
    // the core ran 6% slower); none where it was not measured. Its
    // interval over the rounds; none where they were too few for one.
    std::optional<double> clock_ratio{};
    std::optional<Interval> clock_ratio_ci{};
    // Each figure ("cycles", "net", "tput", "array") in each state of the
    // core; the figures above are those at rest, or of the shared state
    // where not seen at rest (StateSplit::seen_at_rest). A record made
    // before each call was classed has only the figures that moved.
    std::map<std::string, StateSplit> by_state{};

    // A figure moved with the core's state beyond what the clock corrects.
    bool moved() const;
    // Its own code moved the core's clock: the whole interval of its
    // clock_ratio lies beyond whole_tolerance of 1. A median alone is not
    // enough: a few rounds that met a neighbour move it as far.
    bool clock_moved() const;
    // The figures not seen at rest: "cycles", "array".
    std::vector<std::string> not_at_rest() const;
};

// ---- chains of known latency, and the clock around wide vectors ----

// Some chains take a whole number of cycles a step on every x86-64 core:
// ADD and IMUL (the clock chains), PADDD and VPADDD at every width (the
// vector baselines). A run checks that each of them reads within this
// share of one; where one does not, something else moved it (a register's
// history, a clock that changed, a shared core), and the figures that
// subtract it are not given.
inline constexpr double whole_tolerance = 0.01;

// A baseline or clock chain that read otherwise: its name and its cycles.
struct NotWhole {
    std::string chain;  // "sse_nothing", "the ADD clock chain"
    double cycles;
    bool clock = false;  // one of the clock chains, not a row's baseline
};

// "sse_nothing reads 1.67 cycles, 17% from a whole number".
std::string not_whole_text(const NotWhole& chain);

// Whether `cycles` lies within whole_tolerance of a whole number of 1 or more.
bool reads_whole(double cycles);

// AVX-512 code can change the core's clock for a while around it (Intel's
// frequency licences): code that follows it runs slow for up to some
// milliseconds, and code that starts after scalar code runs slow for its
// first microseconds while the voltage rises. So a round times the rows
// whose code is AVX-512 together, a row's kernels one after another, the
// first right after an untimed call of itself (at least 200000 steps, 50
// microseconds even at 4 GHz: the slow start measured on a Golden
// Cove-class server core lasted 10 to 12), and
// reads the scalar clock that converts them only before that group and
// after this many cycles of scalar code once it has ended (2 ms at 6 GHz;
// on that core an ADD chain still ran 6% slow 0.6 ms after zmm code, and
// Intel's cores keep a licence about 2 ms after its last instruction).
inline constexpr std::uint64_t scalar_settle_cycles = 12'000'000;

// The rows whose code a round times in that group: all that may use
// AVX-512, a dispatcher among them where the row it calls does.
inline bool wide_code(const Row& row) {
    const Row* calls = row.calls != nullptr ? find_row(every_row(), row.calls) : nullptr;
    return ((row.needs | (calls != nullptr ? calls->needs : 0)) & feature::avx512f) != 0;
}

struct Collected {
    std::vector<RowStats> rows;
    unsigned rounds = 0;  // completed
    // The median disagreement of the clock's two chains over the run
    // (clock.h), of the readings taken where no AVX-512 code had just run;
    // none where no round was timed.
    std::optional<double> clock_disagreement;
    // The same of the readings right after AVX-512 code; none where none ran.
    std::optional<double> clock_disagreement_after_wide;
    // The baselines and clock chains that did not read a whole number of
    // cycles.
    std::vector<NotWhole> not_whole;
    // Of each round, the disagreement of the clock's chains (Timings).
    std::vector<double> round_disagreement;
    CallsByState calls{};  // the timed calls in each state
    double confidence = 0.95;  // of the intervals (Timings)
};


// ---- the three jobs of a run: plan, time, derive ----

// What a round times of a row: its latency kernel, its throughput kernel,
// its array kernel over the batch, or a dispatcher's calls on a short array.
enum class Figure { latency, throughput, array, call };

struct TimedKernel {
    const Row* row;
    Figure figure;
    std::size_t elements = 0;  // of each call, for Figure::call
    // Runs it once; returns the steps it ran.
    std::uint32_t run() const;
};

// Brings what the kernel reads into the caches (warm_up.h).
void warm_up_kernel(const TimedKernel& kernel);

struct Rounds {
    std::function<void(unsigned round)> before_round = [](unsigned) {};
    // Asked before every kernel's call: true ends the run, the round under
    // way dropped.
    std::function<bool()> stop = [] { return false; };
    // Run right before each timed call, outside its interval, so that the
    // call finds its code and data as near as after an untimed call of
    // itself, whatever the round ran before it.
    std::function<void(const TimedKernel&)> warm_up = warm_up_kernel;
};

// What a round times: the domain baselines that the net figures of the
// selected `rows` need (gpr_nothing, sse_nothing, ... of `table`), then
// each of their kernels that `measure` chooses and the processor can run:
// with throughput, the array kernel of a whole bit scan too, and of a
// dispatcher its calls on each of call_elements.
std::vector<TimedKernel> plan_timings(std::span<const Row> table, std::span<const Row* const> rows,
                                      const CpuFeatures& features, Measure measure);

// Of each planned kernel in each completed round: ticks[kernel][round]
// per step, and cycles[kernel][round], core cycles per step by the clock
// read beside that call; and the disagreement of every clock reading.
struct Timings {
    std::vector<std::vector<double>> ticks, cycles;
    // shared[kernel][round]: the clock read just before or just after that
    // call found the core shared (core_state.h).
    std::vector<std::vector<bool>> shared;
    // clock_ratio[kernel][round] of the kernels timed in the AVX-512 group:
    // the ADD chain's ticks per cycle right after the kernel over the
    // scalar clock's; empty for the others.
    std::vector<std::vector<double>> clock_ratio;
    std::vector<double> disagreements;             // of the readings at rest
    std::vector<double> disagreements_after_wide;  // of those right after AVX-512 code
    // Of each completed round, the median disagreement of its readings at
    // rest: the state of the processor in that round.
    std::vector<double> round_disagreement;
    unsigned rounds = 0;
    // The confidence of the intervals drawn from them: 95%, or more where
    // how many rounds a kernel got depended on what they showed
    // (looks_confidence).
    double confidence = 0.95;
};

// The order in which round `round` times `n` kernels: a shuffle of its
// own, the same in every run, so that no kernel sits always at the same
// distance from another, nor always first after a pause.
std::vector<std::size_t> round_order(std::size_t n, unsigned round);

// One untimed call of every planned kernel and of the clock's chains, then
// up to `repeat` rounds that time each kernel once, in round_order, with
// the clock read before the first call and after each; so that each
// kernel's samples spread over the whole run, and each call is converted
// at the clock of its own moment. The kernels of AVX-512 code are timed
// together, at a place in the round of its own, each after an untimed call
// of itself, and converted at the clock read before the group and after
// scalar_settle_cycles of scalar code once it has ended.
Timings time_rounds(const std::vector<TimedKernel>& plan, unsigned repeat, const Rounds& hooks,
                    const Clock& clock = core_clock());

// The same in steps, for rounds timed in blocks whose kernels the caller
// chooses: the untimed calls that start a run, and one round of the
// kernels marked in `active` (every one, where it is empty), appended to
// `timings` (a kernel's rounds are then a prefix of the run's: once
// stopped, a kernel is not taken up again). False where told to stop, the
// round dropped.
void start_rounds(const std::vector<TimedKernel>& plan, const Clock& clock = core_clock());
bool time_round(const std::vector<TimedKernel>& plan, const std::vector<bool>& active, const Rounds& hooks,
                const Clock& clock, Timings* timings);

// ---- more rounds for the kernels short of rest ----

// The kernels of `plan` still short of `target` samples at rest in
// `timings` (of a latency kernel, those whose round its domain's baseline
// was at rest in too, as its net~ needs), and the baselines those need
// timed beside them: a mask for time_round, all false where none is short.
// A kernel that stops being short never is again, so each kernel's rounds
// stay a prefix of the run's.
std::vector<bool> short_of_rest(std::span<const Row> table, const std::vector<TimedKernel>& plan,
                                const Timings& timings, unsigned target);

// More rounds of the kernels short of `search.target` samples at rest,
// until none is or the run has `search.cap` rounds; false where told to
// stop.
bool time_rounds_until_rest(std::span<const Row> table, const std::vector<TimedKernel>& plan, RestSearch search,
                            const Rounds& hooks, const Clock& clock, Timings* timings);

// The figures of each selected row from the rounds' timings: core cycles,
// the net cost against the domain baseline, round by round, and their
// intervals (run_interval).
// Where a baseline timed did not read a whole number of cycles, the net
// figures of its domain are not given (net_withheld), and `not_whole`
// names it.
std::vector<RowStats> derive_stats(std::span<const Row> table, std::span<const Row* const> rows,
                                   const CpuFeatures& features, const std::vector<TimedKernel>& plan,
                                   const Timings& timings, std::vector<NotWhole>* not_whole = nullptr);

// The figures of `timings` as a run reports them: each selected row's,
// the rounds, the clock's disagreement and the chains off a whole number.
Collected collected_from(std::span<const Row> table, std::span<const Row* const> rows, const CpuFeatures& features,
                         const std::vector<TimedKernel>& plan, const Timings& timings,
                         const Clock& clock = core_clock());

// All three: times the selected `rows` of `table` in `repeat` rounds, and
// more for those short of rest (rest_search_for(repeat)). `measure`
// chooses the latency kernels, the throughput kernels or both.
Collected collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, const Rounds& rounds = {},
                        Measure measure = {}, const Clock& clock = core_clock());

#endif
