#include "bank_probes.h"

#include "bank_table.h"

extern "C" {
#define BANK(name, ...)                                 \
    std::uint32_t probe_##name##_nothing();             \
    std::uint32_t probe_##name##_nothing_throughput();  \
    void step_once_probe_##name##_nothing(std::uint32_t*, std::uint32_t*);
#include "banks.def"
#undef BANK
}

const std::vector<Row>& bank_probe_rows() {
    // A shared T and no constants: one register a chain.
    static const std::vector<Row> rows{
#define BANK(name, ...)                                                                      \
    Row{"probe_" #name "_nothing", "the feedback addition alone", &bank_table::name,         \
        bank_table::name.vector() ? 32 : bank_table::name.bits,                              \
        bank_table::name.needs, bank_table::name.vector() ? bank_table::name.width() : 1,    \
        bank_table::name.width(), probe_##name##_nothing, probe_##name##_nothing_throughput, \
        bank_table::name.registers() - 1, step_once_probe_##name##_nothing, nullptr, 0, nullptr},
#include "banks.def"
#undef BANK
    };
    return rows;
}
