/*
 * Gathers the methods a verdict names and widens their checks until a redrawn verdict names no row
 * still to be asked for. The rows of each pick feed one list without repeats, which is then
 * narrowed to those tried in one lane only. The proving loop builds an atlas from the two records
 * on each pass and writes the new checks back into the exactness record, so the next pass draws
 * its verdict from them.
 */
#include "named_rows.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace {

// Skips null, so callers can pass a pick's empty slots, and keeps the order of first sight.
void add(std::vector<const Method*>* rows, const Method* m) {
    if (m != nullptr && std::find(rows->begin(), rows->end(), m) == rows->end()) rows->push_back(m);
}

}  // namespace

std::vector<const Method*> rows_of(const Pick& p) {
    std::vector<const Method*> rows;
    add(&rows, p.method);
    add(&rows, p.fastest);
    for (const Method* m : p.twins) add(&rows, m);
    for (const Method* m : p.ties) add(&rows, m);
    for (const Pick::Copy& c : p.copy) add(&rows, c.row);
    return rows;
}

std::vector<const Method*> named_rows(const Atlas& atlas, const AtlasView& view) {
    std::vector<const Method*> rows;
    for (const LevelVerdict& v : atlas.verdict) {
        if (!view.shows(v.lane_bits) || !view.shows(*v.level)) continue;
        for (const Pick* p : {&v.latency, &v.throughput, &v.latency_zero_defined, &v.throughput_zero_defined,
                              &v.latency_beyond.pick, &v.throughput_beyond.pick, &v.one_value.pick}) {
            for (const Method* m : rows_of(*p)) add(&rows, m);
        }
    }
    return rows;
}

// Rows of 8-bit and 16-bit lanes, and of one value, are checked in every
// lane whatever their record says (records made before it said so).
bool tried_in_one_lane(const Method& m) {
    // checked() has to be tested first, since the next term goes through the exactness pointer.
    return m.checked() && !m.exactness->check.every_lane && m.lane_bits() >= 32 && !m.facts().scalar();
}

std::vector<const Method*> named_rows_tried_in_one_lane(const Atlas& atlas, const AtlasView& view) {
    std::vector<const Method*> rows;
    for (const Method* m : named_rows(atlas, view)) {
        if (tried_in_one_lane(*m)) rows.push_back(m);
    }
    return rows;
}

bool prove_named_rows_in_every_lane(ExactnessRecord& exactness, const StatsRecord& stats,
                                    const EveryLaneChecks& every_lane) {
    // Names, not pointers, because each pass builds its own atlas and drops it. A row is asked for
    // once at most, so one that gets no proof cannot keep the loop going.
    std::unordered_set<std::string> asked;
    bool moved = false;
    for (;;) {
        std::string problem;
        const std::unique_ptr<const Atlas> atlas = make_atlas(stats, exactness, &problem);
        if (!atlas) return moved;
        std::vector<std::string> names;
        for (const Method* m : named_rows_tried_in_one_lane(*atlas, AtlasView{})) {
            if (asked.insert(m->name).second) names.push_back(m->name);
        }
        if (names.empty()) return moved;
        bool verdict_moves = false;
        for (const RowReport& proved : every_lane(names)) {
            // An unfinished check proves nothing, so the row keeps its earlier report.
            if (proved.check.not_checked || proved.check.crashed || proved.check.interrupted) continue;
            for (RowReport& report : exactness.rows) {
                if (report.name != proved.name) continue;
                // Must come before the check is overwritten below. Going from 0 wrong to 3 sets
                // it, and so would any other change of the total.
                verdict_moves = verdict_moves || proved.check.wrong.total() != report.check.wrong.total();
                report.check = proved.check;
                report.skipped = false;
                report.from_cache = proved.from_cache;
                report.checked_on = proved.checked_on;
                report.earlier_faults = proved.earlier_faults;
                // Times add up over both checks, while the fields above are replaced.
                report.seconds += proved.seconds;
                report.cpu_seconds += proved.cpu_seconds;
            }
        }
        if (!verdict_moves) return moved;
        moved = true;
    }
}
