// Under Windows x64 a callee must keep rbx, rbp, rdi, rsi, r12-r15 and the
// low 128 bits of xmm6-xmm15. Every hand-written row's latency kernel (its
// own stricter contract besides) and throughput kernel, and those of every
// bank (bank_probes.h); every routine that takes arguments (one-step
// entries, scanners, array kernels, the checker's own; checked_entries.h):
// each called through the checked call, one line per routine, "ok" or what
// it broke; exit status 0 when all are ok.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/registry/run_table.h"
#include "tests/bank_probes.h"
#include "tests/checked_call.h"
#include "tests/checked_entries.h"

namespace {

int problems_found = 0;

void report(const std::string& routine, const std::vector<std::string>& problems) {
    std::string line = routine + ":";
    if (problems.empty()) line += " ok";
    for (const std::string& p : problems) line += " " + p + ";";
    std::printf("%s\n", line.c_str());
    problems_found += problems.empty() ? 0 : 1;
}

}  // namespace

int main() {
    const CpuFeatures features = detect_cpu_features();
    const Recorded recorded = can_run(features, feature::avx512f) ? Recorded::zmm
                              : can_run(features, feature::avx)   ? Recorded::ymm
                                                                  : Recorded::xmm;
    std::vector<Row> rows(every_row().begin(), every_row().end());
    rows.insert(rows.end(), bank_probe_rows().begin(), bank_probe_rows().end());
    for (const Row& row : rows) {
        if (row.origin != MethodOrigin::hand_written || !can_run_row(row, features)) continue;
        const std::string name = row.name;
        const MachineState before = pattern_seed();
        auto after = call_checked(reinterpret_cast<const void*>(row.kernel), before, recorded);
        report(name, contract_violations(before, after, latency_kernel_contract(row.bank->vex_or_evex(), row.bank->evex()), recorded));
        after = call_checked(reinterpret_cast<const void*>(row.throughput), before, recorded);
        report(name + "_throughput",
               contract_violations(before, after,
                                   convention_contract(true, std::uint64_t{200000} * row.chains),
                                   recorded));
    }
    for (const EntryReport& entry : check_entries(true, recorded, features)) {
        report(entry.routine, entry.problems);
    }
    return problems_found == 0 ? 0 : 1;
}
