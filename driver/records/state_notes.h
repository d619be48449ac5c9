// What a run says of the state of the core it met (core_state.h): how much
// of it was shared with other work, the rows whose figures moved with that
// state beyond their intervals, and the figures not seen at rest; or, of a
// record made before each call was classed, that its figures are of
// whatever mix of states its run met.
#ifndef BSR_LATENCY_DRIVER_RECORDS_STATE_NOTES_H
#define BSR_LATENCY_DRIVER_RECORDS_STATE_NOTES_H

#include <string>
#include <vector>

#include "stats_record.h"

// How a report marks a figure not seen at rest: the shared state's.
inline constexpr char not_at_rest_mark[] = "^";

// "sse_insext_pbsrd cycles~ 21.30 at rest (95 samples), 19.52 while shared
// (6)", a line per figure of the row that moved with the state.
std::vector<std::string> state_split_texts(const RowStats& row);

// How many of the row's timed calls found the core at rest and how many
// shared: of its latency, throughput and array kernels (net~ is drawn from
// the latency kernel's).
CallsByState samples_of(const RowStats& row);

// How much of the run was shared, as its notes say it: "none", "under
// 0.1%", "0.4%", "12%", "over 99.5%", "all".
std::string share_text(const CallsByState& calls);

// The rows with a figure that moved with the state, and those with one not
// seen at rest, in the record's order.
std::vector<const RowStats*> rows_that_moved(const StatsRecord& record);
std::vector<const RowStats*> rows_not_at_rest(const StatsRecord& record);

// What the record says of the state, in a sentence or two: "the processor
// was shared with other work in 12% of the timed calls (1234 of 10000):
// the figures are those at rest; moved with it beyond their intervals:
// ...". Always something: at rest in every call, or states not kept.
std::string state_summary(const StatsRecord& record);

// The same in a line for a report drawn from the record (the atlas's, the
// fleet's): how much was shared, and the rows that moved or were not seen
// at rest by name alone.
std::string state_note(const StatsRecord& record);

// The warnings of a run on the state it met: none where every call found
// the core at rest.
std::vector<std::string> state_warnings(const StatsRecord& record);

#endif
