// The dispatchers of a stats record (bsr::highest_bits, dispatch_pbsrd ...)
// as both reports show them, under their tables: the row each calls on the
// machine, its lanes per cycle over the array against that row's and the
// compiler's loop for baseline x86-64 (what a caller gets without it), and
// its core cycles a call on each short array.
#ifndef BSR_LATENCY_DRIVER_RECORDS_DISPATCHER_LINES_H
#define BSR_LATENCY_DRIVER_RECORDS_DISPATCHER_LINES_H

#include <string>
#include <vector>

#include "driver/measuring/timing.h"

// The section, for the dispatchers among `rows` whose lane width is one of
// `widths` (every one where empty); empty where none was timed.
std::string dispatcher_lines(const std::vector<RowStats>& rows, const std::vector<unsigned>& widths = {});

#endif
