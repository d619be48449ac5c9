// The rows that BSR_METHOD compiles, joining the table before main.
#include <bsr/method.h>

#include <deque>
#include <utility>
#include <string>

#include "run_table.h"

namespace {

// The bank of a lane type of `width` 32-bit lanes compiled for `needs`:
// the general registers (one value of 32 or 64 bits), or vectors in the
// encoding that the target gives the compiler (EVEX with AVX-512, VEX
// with AVX, else legacy SSE).
const Bank* bank_of_lane_type(unsigned width, Features needs) {
    if (width <= 2) return bank_of(32 * width, Encoding::gpr);
    const Encoding encoding = (needs & feature::avx512f) != 0 ? Encoding::evex
                              : (needs & feature::avx) != 0   ? Encoding::vex
                                                              : Encoding::legacy;
    return bank_of(32 * width, encoding);
}

// "compiled for avx2".
const char* compiled_for(const char* target) {
    return kept_text(std::string("compiled for ") + (*target == '\0' ? "x86-64" : target));
}

}  // namespace

const char* kept_text(std::string text) {
    static std::deque<std::string> texts;
    texts.push_back(std::move(text));
    return texts.back().c_str();
}

bsr::Registration::Registration(const MethodEntry& entry) {
    const Features needs = features_of_target(entry.target);
    const Declared& declared = entry.declared;
    register_compiled_row(Row{.name = entry.name,
                              .computes = compiled_for(entry.target),
                              .bank = bank_of_lane_type(entry.width, needs),
                              .lane_bits = entry.lane_bits,
                              .needs = needs,
                              .lanes = entry.width <= 2 ? 1 : entry.width * 32 / entry.lane_bits,
                              .width = entry.width,
                              .kernel = entry.latency,
                              .throughput = entry.throughput,
                              .chains = entry.chains,
                              .step_once = entry.step_once,
                              .array = entry.array,
                              .origin = declared.origin,
                              .method = declared.method != nullptr ? declared.method : entry.name,
                              .twin = declared.twin,
                              .function = declared.function,
                              .compiled = true,
                              .zero_undefined = declared.zero_undefined,
                              .scans = true});
}
