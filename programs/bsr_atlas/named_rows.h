// The rows a verdict names, and their proof in every lane. A check tries
// each 32-bit or 64-bit input in one lane of the register by default; a
// fault of one lane (a mask, a blend, a lookup per lane) shows only to a
// check that tries every input in every lane. So every row a verdict names
// (its picks, the rows that stand for them, their ties, the functions to
// copy, the 0-defined picks and the methods named beside the levels) is
// proved in every lane before it is named, in the quick run and the full
// one; the check cache keeps that proof. A report of records made before
// says which named rows were tried in one lane only, on their lines.
#ifndef BSR_ATLAS_NAMED_ROWS_H
#define BSR_ATLAS_NAMED_ROWS_H

#include <functional>
#include <string>
#include <vector>

#include "atlas.h"

// Every row of a pick: the row that names it, its fastest, the rows that
// stand for it, the other methods tied with it and the rows of the
// functions to copy; each once.
std::vector<const Method*> rows_of(const Pick& pick);

// Every row the verdicts of the levels `view` shows name, each once.
std::vector<const Method*> named_rows(const Atlas& atlas, const AtlasView& view);

// Whether the row's check tried each input in one lane of its register
// only (never so for 8-bit and 16-bit lanes, or one value).
bool tried_in_one_lane(const Method& method);

// Of the rows named, those tried in one lane only.
std::vector<const Method*> named_rows_tried_in_one_lane(const Atlas& atlas, const AtlasView& view);

// The every-lane checks of those of the rows named that it can give (from
// the check cache, or checking them now).
using EveryLaneChecks = std::function<std::vector<RowReport>(const std::vector<std::string>& names)>;

// Tries every row the verdict names in every lane until they hold: each
// every-lane check replaces the row's check in `exactness`, and where one
// found a row wrong, the verdict is drawn again and the rows it names now
// tried so in turn. True where some row was found wrong so (the verdict
// moved).
bool prove_named_rows_in_every_lane(ExactnessRecord& exactness, const StatsRecord& stats,
                                    const EveryLaneChecks& every_lane);

#endif
