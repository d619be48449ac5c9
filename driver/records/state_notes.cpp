/*
 * Turns a run's count of timed calls at rest and shared, and each row's split by state, into text
 * for reports and warnings. Two filters pick the rows that moved and the rows not seen at rest,
 * and the summary, the note and the warnings are built on those lists. All three first ask whether
 * states were kept, then settle the extremes of no shared call and no call at rest, so that only a
 * mixed run is given a share.
 */
#include "state_notes.h"

#include "driver/platform/text.h"

namespace {

// "cycles~", "array~": a figure as the tables name it.
std::string figure_name(const std::string& figure) { return figure + "~"; }

std::string names_of(const std::vector<const RowStats*>& rows) {
    std::vector<std::string> names;
    for (const RowStats* row : rows) names.push_back(row->name);
    return joined(names);
}

// "sse_insext_pbsrd (cycles~ 21.30 at rest, 19.52 shared)".
std::string moved_text(const RowStats& row) {
    std::vector<std::string> figures;
    for (const auto& [figure, split] : row.by_state) {
        // A row is listed for one moved figure, so its other figures have to be passed over here.
        if (!split.moved()) continue;
        figures.push_back(formatted("%s %.2f at rest, %.2f shared", figure_name(figure).c_str(), split.at_rest.median,
                                    split.shared.median));
    }
    return row.name + " (" + joined(figures) + ")";
}

}  // namespace

std::string share_text(const CallsByState& calls) {
    // None and all are said as they are: a rounded share would read as
    // some calls where there were none (the state line says "at rest in
    // every timed call").
    if (calls.shared == 0) return "none";
    if (calls.at_rest == 0) return "all";
    const double percent = calls.shared_share() * 100;
    // 99.7 would round to 100% and hide the calls that were at rest.
    if (percent > 99.5) return "over 99.5%";
    // The cut is at 9.5 because 9.7 with one decimal fewer is already "10%"; 12.34 gives "12%" and
    // 9.4 keeps its decimal.
    if (percent >= 9.5) return formatted("%.0f%%", percent);
    if (percent >= 0.1) return formatted("%.1f%%", percent);
    // 0.04 would print as "0.0%", though at least one call was shared.
    return "under 0.1%";
}

std::vector<std::string> state_split_texts(const RowStats& row) {
    std::vector<std::string> texts;
    for (const auto& [figure, split] : row.by_state) {
        if (!split.moved()) continue;
        // The temporary from figure_name lives until the whole expression ends, so its c_str()
        // holds while the text is formatted; a pointer kept from an earlier statement would
        // dangle.
        texts.push_back(formatted("%s %s %.2f at rest (%zu samples), %.2f while shared (%zu)", row.name.c_str(),
                                  figure_name(figure).c_str(), split.at_rest.median, split.at_rest.samples,
                                  split.shared.median, split.shared.samples));
    }
    return texts;
}

CallsByState samples_of(const RowStats& row) {
    CallsByState samples;
    // Sums over the kernels: cycles with 95 at rest and 6 shared, and tput with 90 and 11, give
    // 185 and 17. A figure without an entry adds nothing.
    for (const char* figure : {"cycles", "tput", "array"}) {
        const auto found = row.by_state.find(figure);
        if (found == row.by_state.end()) continue;
        samples.at_rest += found->second.at_rest.samples;
        samples.shared += found->second.shared.samples;
    }
    return samples;
}

// The pointers lead into record.rows, so the record must outlive the list and its rows must not be
// added to or moved meanwhile.
std::vector<const RowStats*> rows_that_moved(const StatsRecord& record) {
    std::vector<const RowStats*> rows;
    for (const RowStats& row : record.rows) {
        if (row.moved()) rows.push_back(&row);
    }
    return rows;
}

std::vector<const RowStats*> rows_not_at_rest(const StatsRecord& record) {
    std::vector<const RowStats*> rows;
    for (const RowStats& row : record.rows) {
        if (!row.not_at_rest().empty()) rows.push_back(&row);
    }
    return rows;
}

std::string state_summary(const StatsRecord& record) {
    const RunInfo& run = record.run;
    // This has to come before the rows are looked at: a record without call counts can still have
    // by_state, filled from the clock disagreement of its rounds.
    if (!run.states_kept()) {
        return "states not kept: the record was made before each timed call was classed at rest or shared, so its "
               "figures are of whatever mix of states its run met";
    }
    // Relies on states_kept() being true only where calls holds a value.
    const CallsByState& calls = *run.calls;
    const std::size_t all = calls.at_rest + calls.shared;
    if (calls.shared == 0) return formatted("the processor was at rest in every timed call (%zu)", all);
    if (calls.at_rest == 0) {
        return formatted("the processor was shared with other work in every timed call (%zu): no figure was seen at "
                         "rest, each is the shared state's (marked %s)",
                         all, not_at_rest_mark);
    }
    // With 1234 calls shared and 8766 at rest this reads "12% of the timed calls (1234 of 10000)".
    std::string text = formatted("the processor was shared with other work in %s of the timed calls (%zu of %zu): "
                                 "the figures are those at rest",
                                 share_text(calls).c_str(), calls.shared, all);
    const std::vector<const RowStats*> moved = rows_that_moved(record);
    if (moved.empty()) {
        text += "; no row moved with it beyond its intervals";
    } else {
        std::vector<std::string> texts;
        for (const RowStats* row : moved) texts.push_back(moved_text(*row));
        text += "; moved with it beyond their intervals: " + joined(texts);
    }
    // Drawn up apart from the moved rows, and nothing here removes a row named in both.
    const std::vector<const RowStats*> not_at_rest = rows_not_at_rest(record);
    if (!not_at_rest.empty()) {
        text += formatted("; not seen at rest in %u rounds, so of the shared state (marked %s): ", run.rounds,
                          not_at_rest_mark) +
                names_of(not_at_rest);
    }
    return text;
}

std::string state_note(const StatsRecord& record) {
    const RunInfo& run = record.run;
    // The order of the tests matters: calls is dereferenced only once states are known to be kept.
    // These cases have no rows to shorten to names, so the summary serves as it is.
    if (!run.states_kept() || run.calls->shared == 0 || run.calls->at_rest == 0) return state_summary(record);
    std::string text = formatted("the processor was shared with other work in %s of the timed calls: the figures "
                                 "are those at rest",
                                 share_text(*run.calls).c_str());
    const std::vector<const RowStats*> moved = rows_that_moved(record), not_at_rest = rows_not_at_rest(record);
    if (!moved.empty()) text += "; moved with it: " + names_of(moved);
    // The std::string is needed to start the joining, since two character arrays cannot be added.
    if (!not_at_rest.empty()) text += std::string("; not seen at rest (") + not_at_rest_mark + "): " + names_of(not_at_rest);
    return text;
}

std::vector<std::string> state_warnings(const StatsRecord& record) {
    const RunInfo& run = record.run;
    if (!run.states_kept() || run.calls->shared == 0) return {};
    std::vector<std::string> warnings;
    const std::vector<const RowStats*> moved = rows_that_moved(record);
    // With no call at rest there is nothing to compare, so this one warning stands in for both row
    // lists.
    if (run.calls->at_rest == 0) {
        warnings.push_back("the processor was shared with other work in every timed call: no figure was seen at rest");
    } else if (!moved.empty()) {
        warnings.push_back(formatted("the processor was shared with other work in %s of the timed calls: the "
                                     "figures are those at rest, and %zu rows' moved with it beyond what the clock "
                                     "corrects (%s; by_state has both)",
                                     share_text(*run.calls).c_str(), moved.size(), names_of(moved).c_str()));
    }
    const std::vector<const RowStats*> not_at_rest = rows_not_at_rest(record);
    // Without the at_rest test, a wholly shared run would repeat row by row what the first warning
    // says of them together.
    if (!not_at_rest.empty() && run.calls->at_rest > 0) {
        warnings.push_back(formatted("%zu rows were not seen at rest often enough in %u rounds: their figures are the "
                                     "shared state's (%s)",
                                     not_at_rest.size(), run.rounds, names_of(not_at_rest).c_str()));
    }
    return warnings;
}
