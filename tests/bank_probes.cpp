#include "bank_probes.h"

#include "driver/registry/bank_table.h"

extern "C" {
#define BANK(name, ...)                                 \
    std::uint32_t probe_##name##_nothing();             \
    std::uint32_t probe_##name##_nothing_throughput();  \
    void step_once_probe_##name##_nothing(std::uint32_t*, std::uint32_t*);
#include "kernels/banks.def"
#undef BANK
}

const std::vector<Row>& bank_probe_rows() {
    // A shared T and no constants: one register a chain.
    static const std::vector<Row> rows{
#define BANK(b, ...)                                                                         \
    Row{.name = "probe_" #b "_nothing",                                                    \
        .computes = "the feedback addition alone",                                           \
        .bank = &bank_table::b,                                                           \
        .lane_bits = bank_table::b.vector() ? 32 : bank_table::b.bits,                 \
        .needs = bank_table::b.needs,                                                     \
        .lanes = bank_table::b.vector() ? bank_table::b.width() : 1,                   \
        .width = bank_table::b.width(),                                                   \
        .kernel = probe_##b##_nothing,                                                    \
        .throughput = probe_##b##_nothing_throughput,                                     \
        .chains = bank_table::b.registers() - 1,                                          \
        .step_once = step_once_probe_##b##_nothing,                                       \
        .baseline = true},
#include "kernels/banks.def"
#undef BANK
    };
    return rows;
}
