// Rows of the test's own making, for the code that runs a table of rows.
#ifndef BSR_LATENCY_TESTS_FAKE_ROWS_H
#define BSR_LATENCY_TESTS_FAKE_ROWS_H

#include "driver/measuring/timing.h"
#include "driver/registry/run_table.h"

// In the general registers where it needs no vector extension, else in
// the legacy SSE ones.
inline Row fake_row(const char* name, kernel_fn kernel, Features needs,
                    kernel_fn throughput = nullptr, unsigned lanes = 1, const char* computes = "") {
    const Bank* bank = needs == 0 || needs == feature::lzcnt ? bank_of(32, Encoding::gpr)
                                                             : bank_of(128, Encoding::legacy);
    return Row{.name = name,
               .computes = computes,
               .bank = bank,
               .lane_bits = 32,
               .needs = needs,
               .lanes = lanes,
               .width = lanes,
               .kernel = kernel,
               .throughput = throughput,
               .chains = 1,
               .method = name};
}

// The feedback addition alone, its bank's domain's baseline.
inline Row fake_baseline(const char* name, kernel_fn kernel, Features needs) {
    Row row = fake_row(name, kernel, needs);
    row.baseline = true;
    return row;
}

// A row's figures as a record holds them, with the facts of the row of
// this name that the tools know (a row unknown to them: a method of its
// own), and what the processor lacks to run it.
inline RowStats stats_of(const char* name, Features requirement = 0, std::string missing = "") {
    RowStats row;
    const Row* known = known_row(name);
    if (known != nullptr) static_cast<RowFacts&>(row) = facts_of(*known);
    row.name = name;
    if (known == nullptr) row.method = name;
    row.requirement = requirement;
    row.missing = std::move(missing);
    return row;
}

// The same with its latency figures: ticks, cycles and net.
inline RowStats timed_stats(const char* name, Summary ticks, double cycles, double net) {
    RowStats row = stats_of(name);
    row.measured = true;
    row.ticks = ticks;
    row.cycles = cycles;
    row.net = net;
    return row;
}

#endif
