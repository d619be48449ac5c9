// The fleet: the atlases of several machines, and for each lane width and
// instruction-set level the one method to ship to all of them: among the
// rows exact on every machine that runs the level, the one whose worst
// ratio to a machine's own best is lowest, the method that costs least
// where it is worst. A row whose records disagree between machines on
// what it gets wrong is named and never picked.
#ifndef BSR_ATLAS_FLEET_H
#define BSR_ATLAS_FLEET_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atlas.h"
#include "atlas_sources.h"

struct FleetMachine {
    std::string name;    // as the reports name it: given, else its microarchitecture; each once
    std::string source;  // the paths its records came from
    std::unique_ptr<const Atlas> atlas;
};

// A row's figure on one machine, against that machine's best.
struct OnMachine {
    const FleetMachine* machine = nullptr;
    const Method* method = nullptr;  // the row as that machine's records have it
    double figure = 0;
    std::optional<Interval> interval{};
    // How many times worse than the machine's own pick: 1 is its best.
    // The interval's ends give the bounds.
    double ratio = 1, ratio_lo = 1, ratio_hi = 1;
};

// One row at a level, on every machine that runs it.
struct FleetCandidate {
    std::string row;
    std::vector<OnMachine> on;     // in the fleet's order of machines
    std::size_t worst_at = 0;      // the place in `on` where its ratio is highest
    Interval worst_interval{1, 1};  // of that ratio, over the machines

    const OnMachine& worst() const { return on[worst_at]; }
};

// A machine whose own pick is another method than the fleet's.
struct OwnPick {
    const FleetMachine* machine = nullptr;
    const Method* method = nullptr;  // its own pick there
    double faster_by = 1;            // the fleet pick's figure over its own, as a ratio
};

// A machine that measured a level but not every row that is a candidate
// there on another machine: a row it lacks is "not measured there", never
// "cannot run there" or "wrong there".
struct FleetGap {
    const FleetMachine* machine = nullptr;
    std::vector<std::string> rows;
};

struct FleetPick {
    // Every candidate measured on every machine counted, the lowest worst
    // ratio first, but for the pick: the first, the row of the widest
    // register among its method's rows that tie with the lowest
    // (name_by_widest). It is the pick unless the cell has gaps and was not
    // decided without them.
    std::vector<FleetCandidate> ranked;
    // The machines that did not measure some candidate, with those rows:
    // the cell is decided only where there are none, or where --fleet-partial
    // asked to decide among the rows every machine measured
    // (decided_without_gaps).
    std::vector<FleetGap> gaps;
    // The candidates of `gaps` that the other machines' records do not hold
    // at all (made before the row was one; not left out by a quick run), as
    // the machines that measured them have them (`on` holds those alone):
    // what --fleet-partial may still call where one gives -1 for 0 at the
    // cost of the row a line calls.
    std::vector<FleetCandidate> newer_rows;
    // Some machine that runs the level did not measure it at all
    // (FleetVerdict::not_measured).
    bool level_not_measured = false;
    bool decided_without_gaps = false;
    // The figure a machine's candidates are ranked by where its net~ is
    // withheld (its records' reason): cycles~, which every candidate of a
    // level there shares the baseline of, beside the figure of the others.
    std::vector<std::pair<const FleetMachine*, std::string>> by_cycles;
    // Rows of other methods whose worst-ratio interval overlaps the
    // pick's: the machines' figures cannot tell them from it.
    std::vector<std::string> ties;
    // Rows of the pick's own method (its hand-written and bitscan.h rows,
    // its widths) that tie with it.
    std::vector<std::string> same_method;
    std::vector<OwnPick> own;

    bool decided() const {
        return !ranked.empty() && ((gaps.empty() && !level_not_measured) || decided_without_gaps);
    }
    const FleetCandidate* pick() const { return decided() ? &ranked.front() : nullptr; }
};

// Where a method of one value on each element does more lanes per cycle
// than the vectors' pick on every machine, or no vector method is exact and
// timed on every machine: the batch pick of the highest level of one value
// that the level of vectors runs. Never where the vectors' cell is left
// undecided (a machine did not measure it): nothing stands in for it then.
struct FleetOneValue {
    const FleetCandidate* pick = nullptr;
    const Level* level = nullptr;
    unsigned bits = 32;  // of the values it scans
};

// A method beside the level (GFNI, BITALG: extensions no level adds) that
// a machine's own verdict names where it beats its pick there. The fleet
// decides no such method: code built for the level cannot take it, and
// code that also tests for its extensions ships it to the machines that
// have them; each machine's own is shown.
struct FleetBeside {
    const FleetMachine* machine = nullptr;
    const Method* method = nullptr;
    Features needs = 0;                 // beyond the level
    std::optional<double> gain{};       // times the machine's own pick at the level (beyond_gain)
};

struct FleetVerdict {
    const Level* level = nullptr;
    unsigned lane_bits = 32;
    std::vector<const FleetMachine*> running;  // the machines that run the level and measured it
    std::vector<const FleetMachine*> lacking;  // those that do not run it
    // Those that run it but whose records were narrowed to other widths or
    // levels (their coverage): the cell is theirs to decide only with
    // --fleet-partial, which leaves them out, saying so.
    std::vector<const FleetMachine*> not_measured;
    bool partial = false;  // --fleet-partial was given
    FleetPick latency;                         // by net~, the lowest
    FleetPick batch;                           // by lanes per cycle, the most
    FleetOneValue one_value{};                 // levels of vectors only
    std::vector<FleetBeside> latency_beside{}, batch_beside{};

    // Why the vectors' batch cell names no pick, where it names none for
    // want of measurements (not for want of an exact method).
    bool batch_undecided() const { return batch.pick() == nullptr && (!batch.gaps.empty() || batch.level_not_measured); }
};

// Two machines' records say different things of what a row gets wrong.
struct Disagreement {
    std::string row;
    const FleetMachine* first = nullptr;
    const FleetMachine* second = nullptr;
    std::string what;  // "wrong 0 | 12", "first wrong 0x... | 0x...", with "its code differs" where it does
};

struct Fleet {
    std::vector<FleetMachine> machines;
    std::vector<Disagreement> disagreements;
    std::vector<FleetVerdict> verdict;  // by lane width, then level

    bool disagrees_on(const std::string& row) const;
};

// The fleet of `machines` (two or more); null with why in `problem`
// where they make none.
// With `partial`, a cell that some machine did not measure (a level its
// records leave out, a row it lacks) is decided from what was measured,
// and says so; without, it names what is missing and picks nothing.
std::unique_ptr<const Fleet> make_fleet(std::vector<MachineRecords> machines, bool partial, std::string* problem);

#endif
