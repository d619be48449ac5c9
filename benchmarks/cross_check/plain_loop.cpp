// The plain loop of 32-bit lanes as people write it, compiled apart from
// the tools (the benchmark builds it at -O3 -march=x86-64-v4, as the tools
// build loop_gcc_v4_pbsrd's copy of it).
#include <bit>
#include <cstddef>
#include <cstdint>

extern "C" void plain_loop(const std::uint32_t* in, std::uint32_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint32_t>(std::bit_width(in[i]) - 1);
}
