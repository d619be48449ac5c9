// CPUID and XCR0 answered from a table, as a processor would.
#ifndef BSR_LATENCY_TESTS_FAKE_PROCESSOR_H
#define BSR_LATENCY_TESTS_FAKE_PROCESSOR_H

#include <cstring>
#include <map>
#include <utility>
#include <string>

#include "driver/platform/cpu.h"

class FakeProcessor final : public Processor {
public:
    std::map<std::uint32_t, CpuidRegs> leaves;  // subleaf 0; leaves not listed answer zeros
    std::map<std::pair<std::uint32_t, std::uint32_t>, CpuidRegs> subleaves;  // the others
    std::uint64_t xcr0_value = 0;
    mutable int xcr0_reads = 0;
    mutable std::map<std::pair<std::uint32_t, std::uint32_t>, int> cpuid_reads;  // by leaf and subleaf

    CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) const override {
        ++cpuid_reads[{leaf, subleaf}];
        if (subleaf != 0) {
            const auto found = subleaves.find({leaf, subleaf});
            return found != subleaves.end() ? found->second : CpuidRegs{};
        }
        const auto found = leaves.find(leaf);
        return found != leaves.end() ? found->second : CpuidRegs{};
    }
    std::uint64_t xcr0() const override {
        ++xcr0_reads;
        return xcr0_value;
    }

    // Leaf 0's vendor and leaves 0x80000002-4's brand string, as the
    // processor spells them out in its registers.
    void name(const std::string& vendor, const std::string& brand) {
        std::uint32_t v[3] = {};
        std::memcpy(v, vendor.data(), std::min<std::size_t>(vendor.size(), sizeof v));
        leaves[0] = {0x10, v[0], v[2], v[1]};
        char padded[48] = {};
        std::memcpy(padded, brand.data(), std::min<std::size_t>(brand.size(), sizeof padded));
        leaves[0x80000000] = {0x80000008, 0, 0, 0};
        for (std::uint32_t i = 0; i < 3; ++i) {
            CpuidRegs r;
            std::memcpy(&r, padded + 16 * i, 16);
            leaves[0x80000002 + i] = r;
        }
    }
};

#endif
