#include "atlas.h"

#include <algorithm>
#include <unordered_map>

#include "run_table.h"

namespace {

constexpr Features baseline = feature::sse2;
constexpr Features ssse3 = baseline | feature::sse3 | feature::ssse3;
constexpr Features sse41 = ssse3 | feature::sse41 | feature::sse42 | feature::popcnt;
constexpr Features v3 = sse41 | feature::avx | feature::avx2 | feature::fma | feature::f16c |
                        feature::bmi1 | feature::bmi2 | feature::lzcnt;
constexpr Features v4 = v3 | feature::avx512f | feature::avx512cd | feature::avx512vl |
                        feature::avx512bw | feature::avx512dq;

bool within(Features needs, Features level) { return (needs & ~level) == 0; }

// The winner by `better` among `candidates`, and the ties: those whose
// `interval` overlaps the winner's.
template <typename Figure, typename IntervalOf>
Pick pick(const std::vector<const Method*>& candidates, Figure figure, IntervalOf interval_of,
          bool lowest) {
    Pick p;
    for (const Method* m : candidates) {
        if (!figure(*m)) continue;
        if (p.method == nullptr || (lowest ? *figure(*m) < *figure(*p.method)
                                           : *figure(*m) > *figure(*p.method))) {
            p.method = m;
        }
    }
    if (p.method == nullptr) return p;
    const std::optional<Interval> best = interval_of(*p.method);
    for (const Method* m : candidates) {
        if (m == p.method || !figure(*m)) continue;
        const std::optional<Interval> other = interval_of(*m);
        if (best && other && best->overlaps(*other)) p.ties.push_back(m);
    }
    return p;
}

}  // namespace

std::string Method::missing() const {
    if (stats != nullptr && !stats->missing.empty()) return stats->missing;
    if (exactness != nullptr && !exactness->missing.empty()) return exactness->missing;
    return "";
}

std::optional<double> Method::lanes_per_cycle() const {
    if (stats == nullptr || !stats->throughput_measured) return std::nullopt;
    return stats->lanes_per_cycle;
}

std::optional<Interval> Method::lanes_interval() const {
    if (stats == nullptr || !stats->throughput_measured || !stats->tput_ci) return std::nullopt;
    // lanes = lanes/cycle x tput; fewer cycles per step, more lanes per cycle.
    const double lanes = stats->lanes_per_cycle * stats->tput;
    return Interval{lanes / stats->tput_ci->hi, lanes / stats->tput_ci->lo};
}

const std::vector<Level>& levels() {
    static const std::vector<Level> all{
        {"x86-64", baseline, true},      {"LZCNT", baseline | feature::lzcnt, true},
        {"x86-64", baseline, false},     {"SSSE3", ssse3, false},
        {"SSE4.1", sse41, false},        {"AVX2", v3, false},
        {"AVX-512", v4, false},
    };
    return all;
}

const Level* level_of(const Method& method) {
    for (const Level& level : levels()) {
        if (level.scalar == is_scalar(method.name) && within(method.requirement, level.features)) {
            return &level;
        }
    }
    return nullptr;
}

std::optional<std::string> unfit_for_atlas(const StatsRecord& stats) {
    if (stats.machine.runs == 0) {
        return "the record does not say which extensions its machine runs (it was written "
               "before they were recorded): record the timings again";
    }
    return std::nullopt;
}

std::optional<std::string> unfit_for_atlas(const ExactnessRecord& exactness) {
    if (exactness.range.lo != 0 || exactness.range.hi != all_inputs) {
        return "the record covers only part of the inputs; the verdict needs all 2^32";
    }
    if (exactness.interrupted) return "the record was cut short; the verdict needs every row";
    return std::nullopt;
}

std::unique_ptr<const Atlas> make_atlas(StatsRecord stats, ExactnessRecord exactness,
                                        std::string* problem) {
    for (const std::optional<std::string>& unfit : {unfit_for_atlas(stats), unfit_for_atlas(exactness)}) {
        if (unfit) {
            *problem = *unfit;
            return nullptr;
        }
    }
    auto made = std::make_unique<Atlas>(Atlas{std::move(stats), std::move(exactness), {}, {}});
    Atlas& atlas = *made;
    std::unordered_map<std::string, const RowReport*> checked;
    for (const RowReport& r : atlas.exactness.rows) checked.emplace(r.name, &r);
    // The whole bit scans: the rows that the exactness record has.
    for (const RowStats& s : atlas.stats.rows) {
        const auto found = checked.find(s.name);
        if (found == checked.end()) continue;
        atlas.methods.push_back({s.name, s.requirement | found->second->requirement, &s, found->second});
    }
    const Features runs = atlas.stats.machine.runs;
    for (const Level& level : levels()) {
        if (!within(level.features, runs)) continue;
        std::vector<const Method*> candidates;
        for (const Method& m : atlas.methods) {
            if (m.exact() && m.timed() && is_scalar(m.name) == level.scalar &&
                within(m.requirement, level.features)) {
                candidates.push_back(&m);
            }
        }
        LevelVerdict v{&level, {}, {}};
        v.latency = pick(
            candidates,
            [](const Method& m) -> std::optional<double> { return m.stats->net; },
            [](const Method& m) { return m.stats->net_ci; }, true);
        v.throughput = pick(
            candidates, [](const Method& m) { return m.lanes_per_cycle(); },
            [](const Method& m) { return m.lanes_interval(); }, false);
        atlas.verdict.push_back(v);
    }
    return made;
}
