#include "stats_compare.h"

#include "driver/records/record_json.h"
#include "stats_comparison.h"

using namespace stats_comparison;

std::string comparison_json_text(const StatsRecord& a, const StatsRecord& b) {
    using ordered = nlohmann::ordered_json;
    ordered out = comparison_json(side_of(a), side_of(b), differences(a, b));
    const auto disagreement = [](const StatsRecord& r) {
        return r.run.clock_disagreement ? ordered(*r.run.clock_disagreement) : ordered(nullptr);
    };
    out["clock_disagreement"] = {{"old", disagreement(a)}, {"new", disagreement(b)}};
    out["noise_floor"] = noise_floor(a, b);
    out["across_machines"] = across_machines(a, b);
    // Whether each side's figures are of the core at rest (kept each call's
    // state) or of whatever mix of states its run met.
    out["states_kept"] = {{"old", a.run.states_kept()}, {"new", b.run.states_kept()}};
    const auto figure = [](const Change& ch) {
        return ordered{{"old", ch.old_value ? ordered(*ch.old_value) : nullptr},
                       {"new", ch.new_value ? ordered(*ch.new_value) : nullptr},
                       {"ratio", ch.has_ratio() ? ordered(ch.ratio()) : nullptr},
                       {"p", ch.p ? ordered(*ch.p) : nullptr},
                       {"change", ch.both() && !ch.across_machines ? ordered(ch.verdict()) : nullptr}};
    };
    for (const Compared& c : compare(a, b)) {
        out["rows"].push_back({{"row", c.name},
                               {"cycles", figure(c.cycles)},
                               {"net", figure(c.net)},
                               {"tput", figure(c.tput)},
                               {"array", figure(c.array)},
                               {"note", c.note.empty() ? nullptr : ordered(c.note)}});
    }
    return out.dump(2) + "\n";
}

