// Every bank of banks.def as a row of its own, probe_<bank>_nothing: the
// feedback addition alone, in the bank's latency kernel, throughput kernel
// and one-step entry (bank_kernels.S), so that the kernel tests check each
// bank's registers and saves as they check the rows'.
#ifndef BSR_LATENCY_TESTS_BANK_PROBES_H
#define BSR_LATENCY_TESTS_BANK_PROBES_H

#include <vector>

#include "driver/registry/run_table.h"

const std::vector<Row>& bank_probe_rows();

#endif
