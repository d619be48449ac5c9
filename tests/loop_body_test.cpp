// What --list says a loop became: the decoder on loops whose instructions
// are known (the hand-written array kernels), then on the compilers' own
// loops at each level, for the compiler versions whose choices are known.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "driver/registry/loop_body.h"
#include "driver/registry/run_table.h"

namespace {

std::string body_of(const void* code) {
    const std::optional<LoopBody> body = decode_loop_body(code);
    return body ? body->text() : "no loop";
}

// A hand-written array kernel loops twice, a turn of K steps and a tail of
// one, on the same registers: the decoder takes the tail, the shorter, and
// finds the step's scan in it.
TEST(LoopBody, NamesTheScanAndTheRegistersOfAKnownLoop) {
    ASSERT_TRUE(loop_decoding_built());
    for (const auto& [row, expected] : std::map<std::string, std::string>{
             {"gpr_bsr", "bsr, scalar"},
             {"gpr64_lzcnt", "lzcnt, scalar"},
             {"sse_pshufb_pbsrd", "pshufb, vectorised (xmm)"},
             {"avx2_cvtdq2ps_pbsrd_clampcare", "vcvtdq2ps, vectorised (ymm)"},
             {"avx512_vplzcntd_pbsrd", "vplzcntd, vectorised (zmm)"}}) {
        EXPECT_EQ(body_of(reinterpret_cast<const void*>(find_row(every_row(), row)->array)), expected) << row;
    }
}

// What GCC 12 and Clang 14 (Debian 12's) make of the plain loops: GCC a
// scalar BSR loop up to x86-64-v2, LZCNT at v3 and VPLZCNTD/Q at v4; Clang
// a vectorised SWAR count at x86-64, byte lookups from v2, and VPLZCNT on
// ymm at v4. Another version may choose otherwise: the test says so.
TEST(LoopBody, TheCompilersLoopsAtEachLevel) {
    const std::map<std::string, std::string> gcc12{
        {"v1_pbsrd", "bsr, scalar"},   {"v2_pbsrq", "bsr, scalar"},
        {"v3_pbsrd", "lzcnt, scalar"}, {"v3_pbsrq", "lzcnt, scalar"},
        {"v4_pbsrb", "vplzcntd, vectorised (zmm)"}, {"v4_pbsrd", "vplzcntd, vectorised (zmm)"},
        {"v4_pbsrq", "vplzcntq, vectorised (zmm)"}};
    const std::map<std::string, std::string> clang14{
        {"v1_pbsrd", "psadbw, vectorised (xmm)"},   {"v2_pbsrd", "pshufb, vectorised (xmm)"},
        {"v3_pbsrd", "vpshufb, vectorised (ymm)"},  {"v3_pbsrq", "vpshufb, vectorised (ymm)"},
        {"v4_pbsrd", "vplzcntd, vectorised (ymm)"}, {"v4_pbsrq", "vplzcntq, vectorised (ymm)"}};
    std::size_t compared = 0;
    for (const auto& [compiler, version, expected] :
         {std::tuple{"gcc", "GCC 12.", &gcc12}, std::tuple{"clang", "Clang 14.", &clang14}}) {
        for (const auto& [loop, body] : *expected) {
            const Row* row = find_row(every_row(), std::string("loop_") + compiler + "_" + loop);
            if (row == nullptr) continue;  // a build without that compiler
            if (std::string(row->computes).rfind(version, 0) != 0) continue;
            EXPECT_EQ(body_of(row->code), body) << row->name;
            EXPECT_EQ(what_it_does(*row), std::string(row->computes) + ": " + body) << row->name;
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "built by compilers whose loops this test does not know";
}

}  // namespace
