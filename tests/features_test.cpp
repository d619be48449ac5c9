// Which rows a processor and its operating system run, from CPUID and
// XCR0 answered by a table; and how a set of extensions reads.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "driver/platform/cpu.h"
#include "driver/platform/microarchitecture.h"
#include "driver/registry/run_table.h"
#include "fake_processor.h"

namespace {

constexpr std::uint32_t bit(unsigned n) { return 1U << n; }

// A Zen 4 as it reports itself: SSE2 to SSE4.2, OSXSAVE and AVX (leaf 1),
// AVX2, AVX-512F, CD and VL (leaf 7), LZCNT; XCR0 with the AVX and zmm state.
FakeProcessor zen4() {
    FakeProcessor p;
    p.leaves[1] = {0x00A60F12, 0, bit(0) | bit(9) | bit(19) | bit(20) | bit(27) | bit(28), bit(26)};
    p.leaves[7] = {0, bit(5) | bit(16) | bit(28) | bit(31), 0, 0};
    p.leaves[0x80000001] = {0, 0, bit(5), 0};
    p.xcr0_value = 0xE7;
    return p;
}

// What each of a few telling rows lacks here: "" where it runs.
std::map<std::string, std::string> missing_of_rows(const FakeProcessor& processor) {
    const CpuFeatures features = detect_cpu_features(processor);
    std::map<std::string, std::string> missing;
    for (const char* name : {"sse_pshufb_pbsrd", "gpr_lzcnt", "avx2_pshufb_pbsrd",
                             "avx512_vplzcntd_pbsrd", "avx2_vplzcntd_pbsrd", "sse_vplzcntd_pbsrd"}) {
        const Features lacks = missing_for(*find_row(every_row(), name), features);
        missing[name] = lacks == 0 ? "" : features_text(lacks);
    }
    return missing;
}

TEST(Gating, TheProcessorListsAndTheSystemEnables) {
    struct Case {
        const char* what;
        FakeProcessor processor;
        std::map<std::string, std::string> missing;
        int xcr0_reads;
    };
    std::vector<Case> cases;
    cases.push_back({"everything", zen4(),
                     {{"sse_pshufb_pbsrd", ""}, {"gpr_lzcnt", ""}, {"avx2_pshufb_pbsrd", ""},
                      {"avx512_vplzcntd_pbsrd", ""}, {"avx2_vplzcntd_pbsrd", ""},
                      {"sse_vplzcntd_pbsrd", ""}},
                     1});
    cases.push_back({"AVX2 listed, XCR0 without the AVX state", zen4(),
                     {{"sse_pshufb_pbsrd", ""}, {"gpr_lzcnt", ""}, {"avx2_pshufb_pbsrd", "AVX2"},
                      {"avx512_vplzcntd_pbsrd", "AVX-512CD"}, {"avx2_vplzcntd_pbsrd", "AVX-512CD+VL"},
                      {"sse_vplzcntd_pbsrd", "AVX-512CD+VL"}},
                     1});
    cases.back().processor.xcr0_value = 0x3;
    cases.push_back({"AVX2 listed, no OSXSAVE: XCR0 may not be read", zen4(),
                     {{"sse_pshufb_pbsrd", ""}, {"gpr_lzcnt", ""}, {"avx2_pshufb_pbsrd", "AVX2"},
                      {"avx512_vplzcntd_pbsrd", "AVX-512CD"}, {"avx2_vplzcntd_pbsrd", "AVX-512CD+VL"},
                      {"sse_vplzcntd_pbsrd", "AVX-512CD+VL"}},
                     0});
    cases.back().processor.leaves[1].ecx &= ~bit(27);
    cases.push_back({"AVX state enabled, the zmm state not", zen4(),
                     {{"sse_pshufb_pbsrd", ""}, {"gpr_lzcnt", ""}, {"avx2_pshufb_pbsrd", ""},
                      {"avx512_vplzcntd_pbsrd", "AVX-512CD"}, {"avx2_vplzcntd_pbsrd", "AVX-512CD+VL"},
                      {"sse_vplzcntd_pbsrd", "AVX-512CD+VL"}},
                     1});
    cases.back().processor.xcr0_value = 0x7;
    cases.push_back({"AVX-512F and CD without VL", zen4(),
                     {{"sse_pshufb_pbsrd", ""}, {"gpr_lzcnt", ""}, {"avx2_pshufb_pbsrd", ""},
                      {"avx512_vplzcntd_pbsrd", ""}, {"avx2_vplzcntd_pbsrd", "AVX-512VL"},
                      {"sse_vplzcntd_pbsrd", "AVX-512VL"}},
                     1});
    cases.back().processor.leaves[7].ebx &= ~bit(31);
    cases.push_back({"no LZCNT: its encoding would run as BSR", zen4(),
                     {{"sse_pshufb_pbsrd", ""}, {"gpr_lzcnt", "LZCNT"}, {"avx2_pshufb_pbsrd", ""},
                      {"avx512_vplzcntd_pbsrd", ""}, {"avx2_vplzcntd_pbsrd", ""},
                      {"sse_vplzcntd_pbsrd", ""}},
                     1});
    cases.back().processor.leaves[0x80000001].ecx = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(missing_of_rows(c.processor), c.missing);
        EXPECT_EQ(c.processor.xcr0_reads, c.xcr0_reads);
    }
}

// The extensions of the other lane widths, each from its own CPUID bit
// (leaf 7: AVX-512DQ EBX 17, BW EBX 30, GFNI ECX 8, BITALG ECX 12): a
// processor without one runs every row but those that need it (a row with
// VPOPCNTB needs BW for the byte instructions beside it, whatever CPUID
// says of BITALG); and GFNI
// in its legacy form needs no AVX state, in its EVEX form the zmm state.
TEST(Gating, EachExtensionOfTheOtherWidthsGatesItsRowsAlone) {
    FakeProcessor all = zen4();
    all.leaves[7].ebx |= bit(17) | bit(30);
    all.leaves[7].ecx |= bit(8) | bit(12);
    const char* rows[] = {"avx512_vcvtuqq2pd_pbsrq_rz", "avx512_vplzcntd_pbsrw", "avx512_gfni_vpopcntb_pbsrb",
                          "sse_gfni_pbsrb", "avx512_gfni_pbsrb"};
    const auto missing = [&](const FakeProcessor& processor) {
        const CpuFeatures features = detect_cpu_features(processor);
        std::map<std::string, std::string> lacks;
        for (const char* name : rows) {
            const Features l = missing_for(*find_row(every_row(), name), features);
            lacks[name] = l == 0 ? "" : features_text(l);
        }
        return lacks;
    };
    EXPECT_EQ(missing(all), (std::map<std::string, std::string>{{rows[0], ""}, {rows[1], ""}, {rows[2], ""},
                                                                {rows[3], ""}, {rows[4], ""}}));
    struct Case {
        const char* what;
        std::uint32_t CpuidRegs::*reg;
        unsigned bit;
        std::map<std::string, std::string> missing;
    };
    const Case cases[] = {
        {"no AVX-512DQ", &CpuidRegs::ebx, 17,
         {{rows[0], "AVX-512DQ"}, {rows[1], ""}, {rows[2], ""}, {rows[3], ""}, {rows[4], ""}}},
        {"no AVX-512BW", &CpuidRegs::ebx, 30,
         {{rows[0], ""}, {rows[1], "AVX-512BW"}, {rows[2], "AVX-512BW"}, {rows[3], ""}, {rows[4], "AVX-512BW"}}},
        {"no BITALG", &CpuidRegs::ecx, 12,
         {{rows[0], ""}, {rows[1], ""}, {rows[2], "AVX-512BITALG"}, {rows[3], ""}, {rows[4], ""}}},
        {"no GFNI", &CpuidRegs::ecx, 8,
         {{rows[0], ""}, {rows[1], ""}, {rows[2], "GFNI"}, {rows[3], "GFNI"}, {rows[4], "GFNI"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProcessor without = all;
        without.leaves[7].*c.reg &= ~bit(c.bit);
        EXPECT_EQ(missing(without), c.missing);
    }
    FakeProcessor no_zmm_state = all;
    no_zmm_state.xcr0_value = 0x7;
    EXPECT_EQ(missing(no_zmm_state)[rows[3]], "");
    EXPECT_NE(missing(no_zmm_state)[rows[4]], "");
}

// Every row names each AVX-512 extension its instructions need, not only
// one that builds on it: the check reads CPUID bit by bit, and a processor
// (or a hypervisor's mask) may list BITALG without BW.
TEST(Gating, EveryRowNamesTheAvx512ExtensionsThatItsOwnBuildOn) {
    for (const Row& row : every_row()) {
        const Features hidden =
            with_implied(row.needs) & ~row.needs & feature::needs_avx512_state & ~feature::avx512f;
        EXPECT_EQ(hidden, 0U) << row.name << " needs " << features_text(hidden) << " only through another";
    }
}

TEST(Gating, SetsOfExtensionsReadAsPeopleWriteThem) {
    struct Case {
        Features features;
        const char* text;
    };
    const Case cases[] = {
        {0, "-"},
        {feature::sse2, "SSE2"},
        {feature::sse41, "SSE4.1"},
        {with_implied(feature::avx2), "AVX2"},
        {feature::avx512f, "AVX-512F"},
        {feature::avx512f | feature::avx512cd, "AVX-512CD"},
        {feature::avx512f | feature::avx512cd | feature::avx512vl, "AVX-512CD+VL"},
        {feature::lzcnt | feature::sse2, "LZCNT"},
        {with_implied(feature::avx2) | feature::lzcnt, "AVX2+LZCNT"},
        {features_of_target(""), "SSE2"},
        {features_of_target("ssse3"), "SSSE3"},
        {features_of_target("avx512f,avx512cd,avx512vl"), "AVX-512CD+VL"},
        {features_of_target("avx512vbmi"), "AVX-512VBMI"},
    };
    for (const Case& c : cases) EXPECT_EQ(features_text(c.features), c.text);
    // A target this tool does not know: the row never runs.
    EXPECT_NE(features_of_target("sse4.1,sha") & feature::unknown, 0U);
    EXPECT_FALSE(can_run(detect_cpu_features(zen4()), features_of_target("sha")));
}

}  // namespace

// The core by its signature, and where a hypervisor passes on another
// model than the core's (an Intel server core reported as model 167, a
// desktop core without AMX), by the features only its generation has.
TEST(Microarchitecture, BySignatureAndWhereTheModelIsMaskedByFeatures) {
    struct Case {
        const char* vendor;
        std::uint32_t signature;  // CPUID.1:EAX
        std::uint32_t leaf7_edx = 0, leaf7_1_eax = 0, leaf7_ebx = 0;
        const char* expected;
    };
    constexpr std::uint32_t amx = 1U << 24, fp16 = 1U << 23, vp2intersect = 1U << 8, amx_fp16 = 1U << 21,
                            avx512f = 1U << 16, bf16 = 1U << 5;
    const Case cases[] = {
        {"AuthenticAMD", 0x00B00F21, 0, 0, 0, "Zen 5"},                     // family 1Ah model 2: Turin
        {"AuthenticAMD", 0x00A10F11, 0, 0, 0, "Zen 4"},                     // family 19h model 11h: Genoa
        {"AuthenticAMD", 0x00A00F11, 0, 0, 0, "Zen 3"},                     // family 19h model 1: Milan
        {"AuthenticAMD", 0x00A10F11, vp2intersect, bf16, avx512f, "Zen 5"},  // a Zen 5 passed on as a Zen 4
        {"GenuineIntel", 0x000806F8, amx | fp16, 0, avx512f, "Golden Cove"},  // model 8Fh: Sapphire Rapids
        {"GenuineIntel", 0x000A0671, amx | fp16, 0, avx512f, "Golden Cove"},  // model 167 with AMX: masked
        {"GenuineIntel", 0x000A0671, 0, 0, avx512f, "Cypress Cove"},          // model 167: Rocket Lake
        {"GenuineIntel", 0x000A0671, amx | fp16, amx_fp16, avx512f, "Redwood Cove"},  // Granite Rapids, masked
        {"GenuineIntel", 0x00050654, 0, 0, avx512f, "Skylake-X"},            // model 55h stepping 4
        {"GenuineIntel", 0x00050657, 0, 0, avx512f, "Cascade Lake"},         // stepping 7
        {"GenuineIntel", 0x000906EA, 0, 0, 0, "Skylake"},                    // Coffee Lake
        {"HygonGenuine", 0x00900F01, 0, 0, 0, "unknown"},
        {"GenuineIntel", 0x000B06F2, 0, 0, 0, "Raptor Cove"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        FakeProcessor p;
        p.name(c.vendor, "a processor");
        p.leaves[1] = {c.signature, 0, 0, 0};
        p.leaves[7] = {1, c.leaf7_ebx, 0, c.leaf7_edx};
        p.subleaves[{7, 1}] = {c.leaf7_1_eax, 0, 0, 0};
        EXPECT_EQ(microarchitecture_of(p), c.expected);
    }
}
