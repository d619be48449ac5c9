// The library's code on a processor it has no vector code for, one level:
// the plain loop, std::bit_width(x) - 1, which gives -1 for 0 and which
// the compiler makes what it can of for the build's target.
#include <bit>
#include <cstdint>

#include "dispatch_target.h"

namespace bsr::dispatch_detail {
namespace {

template <unsigned bits>
void portable_scan(const void* in, void* out, std::size_t n) {
    using Out = typename Element<bits>::Out;
    const auto* from = static_cast<const typename Element<bits>::In*>(in);
    auto* to = static_cast<Out*>(out);
    for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<Out>(std::bit_width(from[i]) - 1);
}

}  // namespace

std::size_t level_count() { return 1; }
const char* level_name(std::size_t) { return "portable"; }
const char* level_aliases(std::size_t) { return ""; }
std::size_t machine_level() { return 0; }

Method method_at(unsigned lane_bits, std::size_t) {
    switch (lane_bits) {
        case 8: return {"portable_bit_width_pbsrb", portable_scan<8>};
        case 16: return {"portable_bit_width_pbsrw", portable_scan<16>};
        case 32: return {"portable_bit_width_pbsrd", portable_scan<32>};
        default: return {"portable_bit_width_pbsrq", portable_scan<64>};
    }
}

}  // namespace bsr::dispatch_detail
