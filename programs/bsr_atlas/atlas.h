// The atlas: each whole bit scan's timings and exactness joined, and the
// verdict, for every instruction-set level that the machine runs, of the
// method to use there.
#ifndef BSR_ATLAS_ATLAS_H
#define BSR_ATLAS_ATLAS_H

#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/records/exactness_record.h"
#include "driver/records/stats_record.h"

// What the checks proved of a method, three things every report keeps
// apart: right for every nonzero input; wrong for some (or its check
// crashed on some); or nothing, not checked (a quick run did not need it,
// no canary proves its shape, its check hung, the machine cannot run it,
// or the exactness record lacks it).
enum class Proof { exact, wrong, not_checked };

// "exact", "wrong for some inputs", "not checked": as reports word them.
const char* proof_text(Proof proof);

// One method: what the stats record and the exactness record say of it.
struct Method {
    std::string name;
    Features requirement = 0;
    const RowStats* stats = nullptr;       // null where the stats record lacks the row
    const RowReport* exactness = nullptr;  // null where the exactness record lacks it

    // Its facts, as the records keep them (both records have the same).
    const RowFacts& facts() const {
        return exactness != nullptr ? static_cast<const RowFacts&>(*exactness) : *stats;
    }
    bool timed() const { return stats != nullptr && stats->missing.empty() && stats->measured; }
    bool checked() const { return exactness != nullptr && exactness->missing.empty(); }
    bool crashed() const { return checked() && exactness->check.crashed.has_value(); }
    // Why its check did not run or finish, if so (no proof for its shape, a hang).
    bool not_checked() const { return checked() && exactness->check.not_checked.has_value(); }
    // Not checked because the verdict did not need it (a quick run).
    bool skipped() const { return not_checked() && exactness->skipped; }
    // Right for every nonzero input of 2^32 (the exactness record covers
    // them all), below its lanes' top bit and from it; for 64-bit lanes,
    // for those and every input of the sweep.
    bool exact() const { return checked() && !crashed() && !not_checked() && exactness->check.wrong.total() == 0; }
    Proof proof() const {
        if (exact()) return Proof::exact;
        return crashed() || (checked() && !not_checked() && missing().empty()) ? Proof::wrong : Proof::not_checked;
    }
    // What it gives for 0 is one value (LZCNT: 63), not "varies" (BSR).
    bool zero_defined() const { return checked() && exactness->check.zero.has_value(); }
    // The width of the lanes it scans, as its check recorded it.
    unsigned lane_bits() const { return exactness != nullptr ? exactness->lane_bits : 32; }
    // Checked on a sweep beyond 2^32 (64-bit lanes), not on every input.
    bool swept() const { return checked() && exactness->check.swept > 0; }
    // What the machine lacks to run it, if it does ("AVX-512CD"): it was
    // then neither timed nor checked there.
    std::string missing() const;
    // The lanes per cycle and their interval, from tput's.
    std::optional<double> lanes_per_cycle() const;
    std::optional<Interval> lanes_interval() const;
    // The batch figure the verdict ranks by: lanes per cycle over an array
    // in the L1 cache (array~) where the record has it, else lanes_per_cycle.
    std::optional<double> batch() const;
    std::optional<Interval> batch_interval() const;
    bool batch_in_array() const { return stats != nullptr && stats->array_measured; }
    // A compiler's own loop over an array (loop_gcc_v3_pbsrd): the verdict
    // shows it beside its picks and never picks it.
    bool compiler_loop() const;
    // bsr::highest_bits (dispatch_pbsrd), which calls a pick: the same.
    bool dispatcher() const { return facts().dispatcher(); }
};

// What it gives for 0: "-127", "varies"; "-" where it was not checked.
std::string zero_text(const Method& method);

// The levels of a verdict are those of levels.def (Level, levels(),
// level_named: driver/platform/cpu.h): for one value at a time, x86-64
// (BSR) and LZCNT; for vectors, x86-64 to AVX-512.

// Of `rows`, those of the lane widths `lanes` that a level named in
// `levels` runs (all of them, where either is empty): what a verdict
// narrowed to them needs measured.
std::vector<const Row*> narrowed(const std::vector<const Row*>& rows, const std::vector<unsigned>& lanes,
                                 const std::vector<std::string>& levels);

// "8-bit lanes", "32-bit values and lanes": a lane width's heading.
std::string width_heading(unsigned lane_bits);

// What a level's verdict is for: "one value", "vectors"; of other widths
// "one 64-bit value", "64-bit lanes".
std::string verdict_kind(const Level& level, unsigned lane_bits);

// Whether code that needs `needs` runs at `level`: a machine that runs
// everything of `level` runs it.
bool runs_at(Features needs, const Level& level);

// What makes rows one method in a verdict: their method, and what they
// give for 0 (a hand-written row and its bitscan.h twin, one scan at
// several widths).
std::string method_key(const Method& method);

// The level a method belongs to: the lowest that runs it, among those of
// its kind; null where none does.
const Level* level_of(const Method& method);

// The method with the best figure among a level's exact ones: the figures
// of the core at rest, close ones told apart round by round (ranking.h).
// Its rows are one method (method_key: the method field of the row) that
// give the same for 0: a hand-written row and its bitscan.h twin, one scan
// at several widths. Those of them that tie with the best row stand for
// it, named by the first of them in the record's order, so that twins
// changing places from run to run do not change the verdict.
struct Pick {
    const Method* method = nullptr;   // null: no exact method runs at this level
    const Method* fastest = nullptr;  // the row with the best figure
    std::vector<const Method*> twins;  // the method's other rows that stand for it
    // The other methods that tie with the best row (ranking.h: within
    // tie_margin of it round by round, or where the record has no rounds,
    // their intervals overlapping): each named once, by its first such row.
    std::vector<const Method*> ties;
    // The candidates whose figure was not seen at rest (core_state.h):
    // ranked by the shared state's, which the reports say with the pick.
    std::vector<const Method*> not_at_rest{};
    // Where the pick differs by state: the row that did best while the core
    // was shared, of another method and apart from the pick then; none
    // where the pick is the same in both states, or the run did not meet
    // the shared state enough to tell.
    struct WhileShared {
        const Method* method;
        StateFigure figure;       // its figure while shared
        StateFigure pick_figure;  // the pick's (its fastest row's) then
    };
    std::optional<WhileShared> while_shared{};
    // The functions of bsr/bitscan.h to copy: those of the method's rows
    // at the widths of the rows that stand for it, with their rows (the
    // compiled function may be slower than the hand-written row it
    // follows, and then stands apart from it).
    struct Copy {
        std::string function;
        const Method* row;
        bool stands_for_it;  // among the method's rows above
    };
    std::vector<Copy> copy;
    // A latency pick ranked by cycles~ because some candidate's net~ was
    // withheld (its baseline off a whole number): why, in the record's
    // words. Never a pick by a figure that is not there.
    bool by_cycles = false;
    std::string why_by_cycles{};
};

// The pick of a level below whose result for 0 is another.
struct ZeroDiffers {
    const Level* level;
    std::string gives;
};

// The loop a compiler makes of the plain code at a level: of each compiler,
// the loop of the highest -march level whose code the level runs.
struct LoopBeside {
    const Method* loop;
    std::string compiler;  // "gcc", "clang"
    // The batch pick's lanes per cycle over the loop's: how many times
    // faster writing the pick is than leaving it to the compiler. None
    // without both figures.
    std::optional<double> pick_faster_by;
    // Their intervals overlap: the pick is no faster than the loop.
    bool tied = false;
};

// A method faster than a level's pick that code built for the level cannot
// take: it needs, beyond the level, extensions that no level of
// levels.def adds (GFNI, AVX-512 BITALG), so it sits at no level; code
// that tests for those too can. Named beside the level where it beats the
// level's pick.
struct Beyond {
    Pick pick;           // none where no such method beats the level's
    Features needs = 0;  // what its method needs beyond the level
};

// Where a method of one value on each element (BSR of the element widened
// to 32 or 64 bits) does more lanes per cycle than the vectors' pick, or
// no vector method runs: the batch pick of the highest level of one value
// that the level of vectors runs. bsr::highest_bits takes it then, and the
// verdict says so.
struct OneValue {
    Pick pick;                   // none where the vectors' pick does more
    const Level* level = nullptr;  // its level of one value
    unsigned bits = 32;          // the width of the values it scans
};

struct LevelVerdict {
    const Level* level;
    unsigned lane_bits;  // the picks scan lanes (or values) of this width
    Pick latency;     // the lowest net~
    Pick throughput;  // the most lanes per cycle
    // Where what the pick gives for 0 varies (BSR's), the best method
    // whose result for 0 is one value.
    Pick latency_zero_defined, throughput_zero_defined;
    // Where the pick of the level below, of the same kind, gives another
    // value for 0: code that tests for it must follow the level.
    std::optional<ZeroDiffers> latency_zero_differs, throughput_zero_differs;
    std::vector<LoopBeside> loops{};
    Beyond latency_beyond{}, throughput_beyond{};
    OneValue one_value{};  // levels of vectors only
};

// Its methods point into its records, and its verdict into its methods:
// it stays where make_atlas built it.
struct Atlas {
    StatsRecord stats;
    ExactnessRecord exactness;
    // The caveats of both records, each once.
    std::vector<Caveat> caveats() const { return merged(stats.caveats, exactness.caveats); }
    // Why a record of it does not match its digest, if one does not.
    std::string changed() const { return !stats.changed.empty() ? stats.changed : exactness.changed; }
    bool interrupted() const { return stats.run.interrupted || exactness.interrupted; }
    // The whole bit scans, in the stats record's order, then those that
    // only the exactness record has (rows that crashed in their check).
    std::vector<Method> methods;
    std::vector<LevelVerdict> verdict;  // for each lane width, the levels the machine runs
};

// What a report shows of an atlas: the lane widths and levels asked for
// (--lanes, --level); everything where they are empty.
struct AtlasView {
    std::vector<unsigned> lanes{};
    std::vector<std::string> levels{};  // by the names levels() gives them

    bool shows(unsigned lane_bits) const;
    bool shows(const Level& level) const;
    // Of its lane width, and run by a level shown.
    bool shows(const Method& method) const;
    // The widths of `all` that it shows.
    std::vector<unsigned> widths(const std::vector<unsigned>& all) const;
};

// Extensions that no level of levels.def adds (GFNI, AVX-512 BITALG,
// VBMI): code built for a level never uses them.
Features beyond_every_level();

// Why a method of one value stands for a level of vectors (OneValue), in
// the words of every report and of the dispatch table alike: "one 64-bit
// value at a time on each element: more lanes per cycle than the vectors'
// pick (sse_cvtdq2ps_pbsrq_clampcare_sse2, 0.45)", "one 32-bit value at a
// time, each element widened: no exact vector method of 8-bit lanes runs
// at this level". `than`: the vectors' pick and its figure, empty where
// none runs.
std::string one_value_reason(unsigned value_bits, unsigned lane_bits, const std::string& than);
std::string one_value_reason(const LevelVerdict& v);

// Whether an atlas's records measured `level` for `lane_bits`: their
// coverage names the width and a level whose code runs this one's (a run
// narrowed to AVX2 measured the rows of every level below it too), or
// every width and level.
bool measured_at(const Atlas& atlas, unsigned lane_bits, const Level& level);

// Which of `count` rows of one method names it: the first of the widest
// registers (`bits`), unless a narrower one is measurably better than it
// (`better`) and no wider one measurably better than that narrower one.
// The atlas and the fleet name their picks so.
std::size_t widest_named(std::size_t count, const std::function<unsigned(std::size_t)>& bits,
                         const std::function<bool(std::size_t, std::size_t)>& better);

// "with GFNI", "with GFNI+BITALG": what a method beside the level needs.
std::string beyond_text(Features needs);

// How many times better than the level's pick the method beside it is:
// the level pick's net~ over its own (`lowest`), or its lanes per cycle
// over the level pick's. None without both figures.
std::optional<double> beyond_gain(const Beyond& b, const Pick& level_pick, bool lowest);

// Why a record cannot make an atlas, or nothing: a stats record that does
// not say which extensions its machine runs (one written before they were
// recorded), an exactness record of only part of the 2^32 inputs.
std::optional<std::string> unfit_for_atlas(const StatsRecord& stats);
std::optional<std::string> unfit_for_atlas(const ExactnessRecord& exactness);

// The bit scans that one of the two records has and the other lacks,
// each in its record's order: none where they are of the same rows. The
// stats record's baselines and partial steps are not bit scans, and a row
// that crashed in its check has no timings to need.
struct RecordsApart {
    std::vector<std::string> only_timed, only_checked;
    bool none() const { return only_timed.empty() && only_checked.empty(); }
};
RecordsApart rows_apart(const StatsRecord& stats, const ExactnessRecord& exactness);

// Joins the two records (of one machine) and draws the verdict; null where
// a record is unfit, with why in `problem`.
std::unique_ptr<const Atlas> make_atlas(StatsRecord stats, ExactnessRecord exactness,
                                        std::string* problem);

#endif
