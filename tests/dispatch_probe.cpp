// A program of a library user's: bsr::highest_bits on each lane width,
// linked against bsr::bitscan alone. It prints the level it takes
// ("level AVX2") and the method at each width ("32
// avx2_cvtdq2ps_pbsrd_clampcare_cpp"), then "exact" where every result
// is the index of the highest set bit, 0 giving -1, into another array
// and in place: of every input for 8 and 16 bits, of a sample for 32 and
// 64 (every highest set bit, with and without lower bits, and 0); else
// what was wrong, with exit status 1. The tests run it here (under each
// BSR_MAX_LEVEL), under qemu as older processors and as AArch64, and
// under wine.
#include <bsr/dispatch.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Every input of 8 or 16 bits, in a scrambled order. Of 32 or 64: every
// highest set bit k, as 2^k, 2^(k+1) - 1, and 2^k with some of the bits
// below it; and 0, at several places.
template <typename In>
std::vector<In> sample() {
    constexpr unsigned bits = 8 * sizeof(In);
    std::vector<In> values{0};
    if constexpr (bits <= 16) {
        for (std::uint32_t v = 0; v < (1U << bits); ++v) values.push_back(static_cast<In>(v * 40503U));
        return values;
    }
    std::uint64_t mix = 0x9E3779B97F4A7C15ULL;
    for (unsigned k = 0; k < bits; ++k) {
        const std::uint64_t top = std::uint64_t{1} << k;
        mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
        for (std::uint64_t v : {top, top | (top - 1), top | ((mix >> 11) & (top - 1))}) values.push_back(static_cast<In>(v));
        if (k % 7 == 0) values.push_back(0);
    }
    return values;
}

template <typename In>
int scan_of(In v) {
    int index = -1;
    for (unsigned k = 0; k < 8 * sizeof(In); ++k) {
        if ((v >> k) & 1) index = static_cast<int>(k);
    }
    return index;
}

// The sample and each shorter prefix of it, into another array and in
// place: the tails of every length a register leaves.
template <typename In, typename Out>
bool exact() {
    const std::vector<In> values = sample<In>();
    bool right = true;
    std::vector<std::size_t> lengths{values.size()};
    for (std::size_t n = 0; n < 70 && n < values.size(); ++n) lengths.push_back(n);
    for (const std::size_t n : lengths) {
        std::vector<Out> out(n + 1, Out{42});
        bsr::highest_bits(values.data(), out.data(), n);
        std::vector<In> in_place(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
        bsr::highest_bits(in_place.data(), reinterpret_cast<Out*>(in_place.data()), n);
        for (std::size_t i = 0; i < n; ++i) {
            Out again;
            std::memcpy(&again, &in_place[i], sizeof again);
            if (out[i] != scan_of(values[i]) || again != out[i]) {
                std::printf("%u-bit: %llu gives %d (in place %d) of %zu\n", unsigned(8 * sizeof(In)),
                            static_cast<unsigned long long>(values[i]), int(out[i]), int(again), n);
                right = false;
            }
        }
        if (out[n] != Out{42}) {
            std::printf("%u-bit: written past the end of %zu\n", unsigned(8 * sizeof(In)), n);
            right = false;
        }
    }
    return right;
}

}  // namespace

int main() {
    std::printf("level %s\n", bsr::dispatched_level());
    for (unsigned bits : {8U, 16U, 32U, 64U}) std::printf("%u %s\n", bits, bsr::dispatched_method(bits));
    const bool right = exact<std::uint8_t, std::int8_t>() & exact<std::uint16_t, std::int16_t>() &
                       exact<std::uint32_t, std::int32_t>() & exact<std::uint64_t, std::int64_t>();
    if (!right) return 1;
    std::printf("exact\n");
    return 0;
}
