// bsr::highest_bits: the level it takes from CPUID and XCR0 answered by a
// table, the rows its table names, the code of every line of the table
// against the bit scan, and the call itself.
#include <gtest/gtest.h>

#include <bsr/dispatch.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "driver/registry/run_table.h"
#include "fake_processor.h"
#include "library/dispatch_choice.h"
#include "processor_support.h"

namespace {

// The library's choice by its own names (not a using-directive: this file
// shares its unit with others, whose Method is the atlas's).
using bsr::dispatch_detail::current_level;
using bsr::dispatch_detail::current_method;
using bsr::dispatch_detail::dispatch_levels;
using bsr::dispatch_detail::dispatch_table;
using bsr::dispatch_detail::entry_for;
using bsr::dispatch_detail::highest_level;
using bsr::dispatch_detail::level_count;
using bsr::dispatch_detail::level_name;
using bsr::dispatch_detail::machine_level;
using bsr::dispatch_detail::method_at;
using bsr::dispatch_detail::Scan;
using bsr::dispatch_detail::TableEntry;

// A processor that lists `listed` where features.def says CPUID lists
// each, and with `xcr0` (none: no OSXSAVE) the state its system saves.
FakeProcessor listing(Features listed, std::optional<std::uint64_t> xcr0) {
    FakeProcessor p;
#define FEATURE(token, flag, text, target, leaf, reg, bit, ...) \
    if ((listed & feature::flag) != 0) p.leaves[leaf].reg |= 1U << (bit);
#include "cpu/features.def"
#undef FEATURE
    if (xcr0) {
        p.leaves[1].ecx |= 1U << 27;  // OSXSAVE
        p.xcr0_value = *xcr0;
    }
    return p;
}

TEST(Dispatch, TakesTheHighestLevelTheProcessorListsAndItsSystemSaves) {
    using namespace x86_64_level;
    struct Case {
        const char* what;
        Features listed;
        std::optional<std::uint64_t> xcr0;
        const char* level;
    } cases[] = {
        {"AVX-512, its state saved", v4, 0xE7, "AVX-512"},
        {"AVX-512 listed, the zmm state not saved", v4, 0x7, "AVX2"},
        {"AVX-512 listed, no AVX state saved", v4, 0x3, "SSE4.1"},
        {"AVX-512 listed, no OSXSAVE: XCR0 never read", v4, std::nullopt, "SSE4.1"},
        {"AVX2 without LZCNT, whose encoding would run as BSR", v3 & ~feature::lzcnt, 0x7, "SSE4.1"},
        {"a Nehalem: SSE4.2", v2, std::nullopt, "SSE4.1"},
        {"a Core 2: SSSE3", v1 | feature::sse3 | feature::ssse3, std::nullopt, "SSSE3"},
        {"SSE2 alone", v1, std::nullopt, "x86-64"},
        {"nothing listed: the floor", 0, std::nullopt, "x86-64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeProcessor processor = listing(c.listed, c.xcr0);
        const std::size_t level = highest_level(processor);
        EXPECT_STREQ(dispatch_levels()[level].name, c.level);
        if (!c.xcr0) {
            EXPECT_EQ(processor.xcr0_reads, 0);
        }
        // Each width takes the table's line at that level or the nearest below.
        for (unsigned bits : {8U, 16U, 32U, 64U}) {
            const TableEntry& entry = entry_for(bits, level);
            EXPECT_EQ(entry.lane_bits, bits);
            EXPECT_LE(entry.level, level);
            for (const TableEntry& other : dispatch_table()) {
                if (other.lane_bits == bits && other.level <= level) {
                    EXPECT_LE(other.level, entry.level);
                }
            }
        }
    }
}

// On a virtual machine each CPUID traps to the host: the first call asks
// each leaf once, and XCR0 once.
TEST(Dispatch, TheChoiceReadsEachCpuidLeafOnce) {
    const FakeProcessor processor = listing(x86_64_level::v4, 0xE7);
    EXPECT_STREQ(dispatch_levels()[highest_level(processor)].name, "AVX-512");
    EXPECT_FALSE(processor.cpuid_reads.empty());
    for (const auto& [leaf, reads] : processor.cpuid_reads) {
        EXPECT_EQ(reads, 1) << "leaf 0x" << std::hex << leaf.first << ", subleaf " << leaf.second;
    }
    EXPECT_EQ(processor.xcr0_reads, 1);
}

// Every line of the table is a row of the tools that calls the function
// it names, of its width (a method of one value: of the wider value each
// element is widened to), and runs wherever its level does.
TEST(Dispatch, EveryLineIsABitscanRowThatItsLevelRuns) {
    ASSERT_FALSE(dispatch_table().empty());
    for (const TableEntry& entry : dispatch_table()) {
        SCOPED_TRACE(entry.row);
        const Row* row = find_row(every_row(), entry.row);
        ASSERT_NE(row, nullptr) << "no such row";
        EXPECT_EQ(row->origin, MethodOrigin::bitscan_h);
        ASSERT_NE(row->function, nullptr);
        EXPECT_STREQ(row->function, entry.function);
        EXPECT_EQ(row->scalar(), entry.one_value);
        EXPECT_EQ(row->lane_bits, entry.one_value ? (entry.lane_bits == 64 ? 64U : 32U) : entry.lane_bits);
        const Features level = dispatch_levels()[entry.level].features;
        EXPECT_EQ(row->needs & ~level, 0U) << "needs " << features_text(row->needs & ~level) << " beyond "
                                           << dispatch_levels()[entry.level].name;
    }
}

// Inputs of the width: every one for 8 and 16 bits; for 32 and 64, every
// highest set bit alone, with every bit below it and with some, and 0
// among them.
std::vector<std::uint64_t> inputs(unsigned bits) {
    std::vector<std::uint64_t> xs;
    if (bits < 32) {
        for (std::uint64_t v = 0; v < (1ULL << bits); ++v) xs.push_back(v * 40503 % (1ULL << bits));
        return xs;
    }
    std::uint64_t mix = bits;
    for (int pass = 0; pass < 12; ++pass) {
        xs.push_back(0);
        for (unsigned k = 0; k < bits; ++k) {
            const std::uint64_t top = std::uint64_t{1} << k;
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            xs.insert(xs.end(), {top, top | (top - 1), top | (mix >> 7 & (top - 1))});
        }
    }
    return xs;
}

std::int64_t scan(std::uint64_t x) { return static_cast<std::int64_t>(std::bit_width(x)) - 1; }

// The results of `n` elements of the width, read signed.
std::vector<std::int64_t> read_signed(const std::vector<unsigned char>& bytes, unsigned bits, std::size_t n) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t v = 0;
        std::memcpy(&v, bytes.data() + i * bits / 8, bits / 8);
        const unsigned shift = 64 - bits;
        out.push_back(static_cast<std::int64_t>(v << shift) >> shift);
    }
    return out;
}

// The code of every line the processor runs, not only that of its own
// level: the bit scan of every input, 0 giving -1, over the whole array
// (its turns, whole registers and the last part of one) and over every
// shorter length up to three zmm registers' worth, into another array,
// writing nothing past its end, and in place.
TEST(Dispatch, EveryLineGivesTheBitScanAndMinusOneForZeroAtEveryLength) {
    for (const TableEntry& entry : dispatch_table()) {
        SCOPED_TRACE(std::string(entry.row) + " for " + std::to_string(entry.lane_bits) + "-bit elements at " +
                     dispatch_levels()[entry.level].name);
        if (!this_processor_runs(dispatch_levels()[entry.level].features)) continue;
        const unsigned bits = entry.lane_bits, bytes = bits / 8;
        const std::vector<std::uint64_t> xs = inputs(bits);
        std::vector<unsigned char> in(xs.size() * bytes);
        for (std::size_t i = 0; i < xs.size(); ++i) std::memcpy(in.data() + i * bytes, &xs[i], bytes);
        std::vector<std::size_t> lengths{xs.size()};
        for (std::size_t n = 0; n <= 3 * 64 / bytes + 1; ++n) lengths.push_back(n);
        for (std::size_t n : lengths) {
            std::vector<unsigned char> out((n + 64 / bytes) * bytes, 0xA5);
            entry.scan(in.data(), out.data(), n);
            const std::vector<std::int64_t> got = read_signed(out, bits, n);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(got[i], scan(xs[i])) << "x = 0x" << std::hex << xs[i] << std::dec << ", n = " << n;
            }
            for (std::size_t i = n * bytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "past the end, n = " << n;
            std::vector<unsigned char> same(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n * bytes));
            entry.scan(same.data(), same.data(), n);
            ASSERT_EQ(read_signed(same, bits, n), got) << "in place, n = " << n;
        }
    }
}

// The code of every line the processor runs from arrays at every place
// within a cache line: whole elements apart (where the loop first stores
// part of a register, to store whole ones on their alignment after it),
// in and out at different places, elements off their own alignment, and
// in place; lengths about where the loop begins to align, and longer. It
// writes nothing before or past `out`'s elements.
TEST(Dispatch, EveryLineGivesTheBitScanFromEveryPlaceInACacheLine) {
    for (const TableEntry& entry : dispatch_table()) {
        SCOPED_TRACE(std::string(entry.row) + " at " + dispatch_levels()[entry.level].name);
        if (!this_processor_runs(dispatch_levels()[entry.level].features)) continue;
        const unsigned bits = entry.lane_bits, bytes = bits / 8;
        const std::vector<std::uint64_t> some = inputs(bits);
        const auto xs = [&](std::size_t i) { return some[i % some.size()]; };
        for (const std::size_t n : {std::size_t{256} / bytes - 1, std::size_t{256} / bytes, std::size_t{333}}) {
            for (std::size_t out_at = 0; out_at < 64; ++out_at) {
                for (const std::size_t in_at : {out_at, (out_at + 8) % 64, std::size_t{0}}) {
                    alignas(64) unsigned char in[64 + 333 * 8], out[64 + 333 * 8 + 64];
                    for (std::size_t i = 0; i < n; ++i) std::memcpy(in + in_at + i * bytes, &some[i % some.size()], bytes);
                    std::memset(out, 0xA5, sizeof out);
                    entry.scan(in + in_at, out + out_at, n);
                    for (std::size_t i = 0; i < n; ++i) {
                        std::uint64_t v = 0;
                        std::memcpy(&v, out + out_at + i * bytes, bytes);
                        const unsigned shift = 64 - bits;
                        ASSERT_EQ(static_cast<std::int64_t>(v << shift) >> shift, scan(xs(i)))
                            << "n = " << n << ", in at +" << in_at << ", out at +" << out_at << ", element " << i;
                    }
                    for (std::size_t i = 0; i < out_at; ++i) ASSERT_EQ(out[i], 0xA5) << "before out, +" << out_at;
                    for (std::size_t i = out_at + n * bytes; i < sizeof out; ++i) ASSERT_EQ(out[i], 0xA5) << "past the end";
                }
                alignas(64) unsigned char same[64 + 333 * 8];
                for (std::size_t i = 0; i < n; ++i) std::memcpy(same + out_at + i * bytes, &some[i % some.size()], bytes);
                entry.scan(same + out_at, same + out_at, n);
                for (std::size_t i = 0; i < n; ++i) {
                    std::uint64_t v = 0;
                    std::memcpy(&v, same + out_at + i * bytes, bytes);
                    const unsigned shift = 64 - bits;
                    ASSERT_EQ(static_cast<std::int64_t>(v << shift) >> shift, scan(xs(i))) << "in place at +" << out_at;
                }
            }
        }
    }
}

TEST(Dispatch, TheCallTakesThisMachinesLevelAndGivesTheBitScan) {
    const std::size_t level = highest_level(this_processor());
    for (unsigned bits : {8U, 16U, 32U, 64U}) EXPECT_STREQ(bsr::dispatched_method(bits), entry_for(bits, level).row);
    EXPECT_EQ(bsr::dispatched_method(12), nullptr);

    const std::vector<std::uint64_t> xs = inputs(64);
    std::vector<std::uint64_t> in(xs.begin(), xs.end());
    std::vector<std::int64_t> out(in.size());
    bsr::highest_bits(in.data(), out.data(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], scan(in[i])) << in[i];

    std::vector<std::uint32_t> words{0, 1, 0x80000000U, 0x01FFFFFFU, 0xFFFFFFFFU};
    std::vector<std::int32_t> indices(words.size());
    bsr::highest_bits(std::span<const std::uint32_t>(words), std::span<std::int32_t>(indices));
    EXPECT_EQ(indices, (std::vector<std::int32_t>{-1, 0, 31, 24, 31}));
    std::vector<std::int32_t> too_short(words.size() - 1);
    EXPECT_THROW(bsr::highest_bits(std::span<const std::uint32_t>(words), std::span<std::int32_t>(too_short)),
                 std::length_error);
}

// The levels it carries, lowest first, and a cap for tests: every width
// takes the table's line at the cap, or at the machine's own level where
// the cap lies above it, and runs it; a name of no level changes nothing;
// no cap is the machine's own level again.
TEST(Dispatch, ACapTakesEachLevelsMethodsAndNamesTheLevel) {
    const std::size_t own = highest_level(this_processor());
    std::vector<std::string> carried;
    for (std::size_t i = 0; bsr::carried_level(i) != nullptr; ++i) carried.emplace_back(bsr::carried_level(i));
    ASSERT_EQ(carried.size(), dispatch_levels().size());
    std::vector<std::uint16_t> in{0, 1, 0x8000, 0x00FF};
    std::vector<std::int16_t> out(in.size());
    for (std::size_t level = 0; level < carried.size(); ++level) {
        SCOPED_TRACE(carried[level]);
        EXPECT_STREQ(carried[level].c_str(), dispatch_levels()[level].name);
        ASSERT_TRUE(bsr::cap_level(carried[level].c_str()));
        const std::size_t taken = std::min(level, own);
        EXPECT_STREQ(bsr::dispatched_level(), dispatch_levels()[taken].name);
        for (unsigned bits : {8U, 16U, 32U, 64U}) {
            EXPECT_STREQ(bsr::dispatched_method(bits), entry_for(bits, taken).row);
            EXPECT_EQ(current_method(bits).scan, entry_for(bits, taken).scan);
        }
        bsr::highest_bits(in.data(), out.data(), in.size());
        EXPECT_EQ(out, (std::vector<std::int16_t>{-1, 0, 15, 7}));
    }
    ASSERT_TRUE(bsr::cap_level("ssse3"));
    EXPECT_FALSE(bsr::cap_level("AVX-2"));
    EXPECT_STREQ(bsr::dispatched_level(), "SSSE3");
    ASSERT_TRUE(bsr::cap_level(nullptr));
    EXPECT_STREQ(bsr::dispatched_level(), dispatch_levels()[own].name);
    for (unsigned bits : {8U, 16U, 32U, 64U}) EXPECT_STREQ(bsr::dispatched_method(bits), entry_for(bits, own).row);
}

}  // namespace
