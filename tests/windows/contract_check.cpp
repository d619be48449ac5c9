// Under Windows x64 a callee must keep rbx, rbp, rdi, rsi, r12-r15 and the
// low 128 bits of xmm6-xmm15. Every hand-written row's latency kernel (its
// own stricter contract besides), throughput kernel, one-step entry and
// scanner, and those of every bank (bank_probes.h), called through the
// checked call: one line per routine, "ok" or what it broke; exit status 0
// when all are ok.
#include <cstdio>
#include <string>
#include <vector>

#include "bank_probes.h"
#include "checked_call.h"
#include "run_table.h"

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
    std::uint32_t x[16] = {}, t[16] = {}, equal[16] = {};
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
        MachineState with_arguments = before;
        with_arguments.gpr[rcx] = reinterpret_cast<std::uintptr_t>(x);
        with_arguments.gpr[rdx] = reinterpret_cast<std::uintptr_t>(t);
        after = call_checked(reinterpret_cast<const void*>(row.step_once), with_arguments, recorded);
        report("step_once_" + name, contract_violations(with_arguments, after,
                                                        convention_contract(true, std::nullopt),
                                                        recorded));
        if (row.scan == nullptr) continue;
        with_arguments.gpr[rcx] = 1U << 20;  // first
        with_arguments.gpr[rdx] = 3;         // iterations
        with_arguments.gpr[r8] = 20;         // expected
        with_arguments.gpr[r9] = reinterpret_cast<std::uintptr_t>(equal);
        after = call_checked(reinterpret_cast<const void*>(row.scan), with_arguments, recorded);
        report("scan_" + name, contract_violations(with_arguments, after,
                                                   convention_contract(true, std::nullopt),
                                                   recorded));
    }
    return problems_found == 0 ? 0 : 1;
}
