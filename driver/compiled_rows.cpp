// The rows that BSR_METHOD compiles, joining the table before main.
#include <bsr/method.h>

#include <deque>
#include <string>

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

// "compiled for avx2", kept for the life of the program.
const char* compiled_for(const char* target) {
    static std::deque<std::string> texts;
    texts.push_back(std::string("compiled for ") + (*target == '\0' ? "x86-64" : target));
    return texts.back().c_str();
}

}  // namespace

bsr::Registration::Registration(const MethodEntry& entry) {
    const Features needs = features_of_target(entry.target);
    const Bank banks[] = {Bank::gpr, Bank::xmm, Bank::xmm, Bank::ymm, Bank::zmm};
    register_compiled_row(Row{entry.name,
                              compiled_for(entry.target),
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
