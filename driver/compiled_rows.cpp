// The rows that BSR_METHOD compiles, joining the table before main.
#include <bsr/method.h>

#include "run_table.h"

namespace {

Origin origin_of(bsr::MethodOrigin origin) {
    switch (origin) {
        case bsr::MethodOrigin::bitscan_h: return Origin::bitscan_h;
        case bsr::MethodOrigin::simd_library: return Origin::simd_library;
        case bsr::MethodOrigin::user: return Origin::user;
    }
    return Origin::user;
}

}  // namespace

bsr::Registration::Registration(const MethodEntry& entry) {
    const Features needs = features_of_target(entry.target);
    const Bank banks[] = {Bank::gpr, Bank::xmm, Bank::xmm, Bank::ymm, Bank::zmm};
    register_compiled_row(Row{entry.name,
                              "the compiled function, one step X += f(X)",
                              banks[entry.width / 4],
                              needs,
                              entry.width,
                              entry.width,
                              entry.latency,
                              entry.throughput,
                              entry.chains,
                              entry.step_once,
                              entry.scan,
                              entry.scan_inputs,
                              origin_of(entry.origin)});
}
