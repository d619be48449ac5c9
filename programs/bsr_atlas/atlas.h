// The atlas: each whole bit scan's timings and exactness joined, and the
// verdict, for every instruction-set level that the machine runs, of the
// method to use there.
#ifndef BSR_ATLAS_ATLAS_H
#define BSR_ATLAS_ATLAS_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exactness_record.h"
#include "stats_record.h"

// One method: what the stats record and the exactness record say of it.
struct Method {
    std::string name;
    Features requirement = 0;
    const RowStats* stats = nullptr;       // null where the stats record lacks the row
    const RowReport* exactness = nullptr;  // null where the exactness record lacks it

    bool timed() const { return stats != nullptr && stats->missing.empty() && stats->measured; }
    bool checked() const { return exactness != nullptr && exactness->missing.empty(); }
    // Right for every nonzero input of 2^32 (the exactness record covers them all).
    bool exact() const { return checked() && exactness->check.wrong.total() == 0; }
    // What the machine lacks to run it, if it does ("AVX-512CD"): it was
    // then neither timed nor checked there.
    std::string missing() const;
    // The lanes per cycle and their interval, from tput's.
    std::optional<double> lanes_per_cycle() const;
    std::optional<Interval> lanes_interval() const;
};

// A level of x86-64 that code is built for: baseline, SSSE3, SSE4.1, AVX2
// (x86-64-v3, LZCNT included), AVX-512 (x86-64-v4); and for one value at a
// time, baseline (BSR) and LZCNT.
struct Level {
    const char* name;
    Features features;  // with everything below it
    bool scalar;        // for the gpr_ rows, else for the vector rows
};
const std::vector<Level>& levels();

// The level a method belongs to: the lowest that runs it, among those of
// its kind; null where none does.
const Level* level_of(const Method& method);

struct Pick {
    const Method* method = nullptr;  // null: no exact method runs at this level
    std::vector<const Method*> ties;  // whose intervals overlap the winner's
};

struct LevelVerdict {
    const Level* level;
    Pick latency;     // the lowest net~
    Pick throughput;  // the most lanes per cycle
};

// Its methods point into its records, and its verdict into its methods:
// it stays where make_atlas built it.
struct Atlas {
    StatsRecord stats;
    ExactnessRecord exactness;
    std::vector<Method> methods;  // the whole bit scans, in the stats record's order
    std::vector<LevelVerdict> verdict;  // for the levels the machine runs
};

// Why a record cannot make an atlas, or nothing: a stats record that does
// not say which extensions its machine runs (one written before they were
// recorded), an exactness record of only part of the 2^32 inputs.
std::optional<std::string> unfit_for_atlas(const StatsRecord& stats);
std::optional<std::string> unfit_for_atlas(const ExactnessRecord& exactness);

// Joins the two records (of one machine) and draws the verdict; null where
// a record is unfit, with why in `problem`.
std::unique_ptr<const Atlas> make_atlas(StatsRecord stats, ExactnessRecord exactness,
                                        std::string* problem);

#endif
