// The cross-built programs: their kernels decoded from the linked images,
// and runs under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "child_process.h"
#include "driver/registry/run_table.h"
#include "kernel_properties.h"
#include "kernel_shapes.h"
#include "lines.h"
#include "pe_image.h"
#include "registry_rows.h"
#include "table_shape.h"

namespace {

TEST(WindowsExecutable, KernelsAreExactlyTheirInstructionStreams) {
    PeCode code;
    std::string why;
    ASSERT_TRUE(load_pe_code(BSR_CONTRACT_CHECK_EXE_PATH, "chain_start", &code, &why)) << why;
    EXPECT_EQ(check_layout(code.image, kernel_shapes()), std::vector<std::string>{});
    for (const Row* row : hand_written_rows()) {
        EXPECT_EQ(latency_kernel_problems(code.image, *row), std::vector<std::string>{});
    }
}

TEST(WindowsExecutable, ThroughputKernelsSaveWhatWindowsHasTheCalleeKeep) {
    PeCode code;
    std::string why;
    ASSERT_TRUE(load_pe_code(BSR_CONTRACT_CHECK_EXE_PATH, "chain_start", &code, &why)) << why;
    for (const Row* row : hand_written_rows()) {
        EXPECT_EQ(throughput_kernel_problems(code.image, *row, true), std::vector<std::string>{});
    }
}

// One prefix for every test: CTest makes it and starts its server before
// them (the fixture wine_prefix) and ends the server after them, so no
// test waits for a prefix of its own to be made, and none ends a server
// that another's program still runs on.
std::vector<std::string> wine_environment() {
    const std::string prefix = WINE_PREFIX;
    return {"WINEPREFIX=" + prefix, "HOME=" + prefix, "WINEDEBUG=-all",
            // No .NET or HTML engine: nothing to install, no dialog to show.
            "WINEDLLOVERRIDES=mscoree,mshtml=", "PATH=/usr/bin:/bin"};
}

// The scanners take their arguments and save registers by the Windows
// convention there: the same report as the native build's. The Windows
// build has the user's fixture methods besides (BSR_EXTRA_METHODS works
// for the cross build too), checked on their own.
TEST(WindowsExecutable, ExactnessCheckerAgreesWithTheNativeOne) {
    const std::vector<std::string> env = wine_environment();
    const std::vector<std::string> args{"--range", "0x7FFFFC00", "0x80000400", "--format", "csv"};
    std::vector<std::string> wine_argv{WINE_PATH, BSR_EXACTNESS_EXE_PATH};
    wine_argv.insert(wine_argv.end(), args.begin(), args.end());
    std::vector<std::string> native_argv{BSR_EXACTNESS_PATH};
    native_argv.insert(native_argv.end(), args.begin(), args.end());
    const ChildResult under_wine = run_child({wine_argv, env, ""});
    const ChildResult native = run_child({native_argv, {}, ""});

    std::vector<std::string> shared, fixture, refused;
    for (std::string line : split_lines(under_wine.out)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The fixture's bytes in the EVEX encoding are checked natively
        // (extra_methods_test.cpp); what wine runs of them varies with it.
        if (line.find("_mine_widen_") != std::string::npos) continue;
        // Wine (8.0) keeps the registers EVEX alone reaches (xmm16-31) only
        // now and then across a signal: a canary that holds its wrong input
        // there may then lose it, and the checker, finding its canary right,
        // refuses the rows of that shape here, as it must. Such a row is
        // compared with nothing; every other row is, and a refusal of any
        // other shape fails.
        static const std::regex evex_canary_lost("^[a-z0-9_]+,.*fails its self-check here \\(canary_(zmm|exmm|eymm)_");
        if (std::regex_search(line, evex_canary_lost)) {
            refused.push_back(line.substr(0, line.find(',')));
            continue;
        }
        (line.find("_mine_") != std::string::npos ? fixture : shared).push_back(line);
    }
    EXPECT_EQ(under_wine.exit_status, refused.empty() ? 0 : 1) << under_wine.err;
    // A cross build looks for no Clang: the native build's Clang loops are its own.
    std::vector<std::string> native_shared;
    for (const std::string& line : split_lines(native.out)) {
        const bool refused_under_wine =
            std::find(refused.begin(), refused.end(), line.substr(0, line.find(','))) != refused.end();
        if (line.rfind("loop_clang_", 0) != 0 && !refused_under_wine) native_shared.push_back(line);
    }
    EXPECT_EQ(shared, native_shared);
    const bool avx2 = native.out.find("avx2_pshufb_pbsrd,0,0") != std::string::npos;
    const std::string mine_64 = "gpr64_mine_double,0,0,,,,,,64,all,2048,,yes,,";
    // Compiled rows follow the width of their registers: the 64-bit scalar first.
    EXPECT_EQ(fixture, (avx2 ? std::vector<std::string>{mine_64, "avx2_mine_nocare_pbsrd,64,1024,0x7FFFFFC0,31,,,,32,all,2048,,no,,",
                                                        "avx2_mine_exact_pbsrd,0,0,,,,,,32,all,2048,,no,,"}
                             : std::vector<std::string>{mine_64, "avx2_mine_nocare_pbsrd,,,,,,AVX2,,32,,,,,,",
                                                        "avx2_mine_exact_pbsrd,,,,,,AVX2,,32,,,,,,"}));
}

// Under wine, so at run time: every hand-written kernel, one-step entry
// and scanner keeps what Windows x64 has a callee keep (rsi, rdi and
// xmm6-xmm15 besides those System V keeps too).
TEST(WindowsExecutable, EveryRoutineKeepsTheWindowsConventionUnderWine) {
    const std::vector<std::string> env = wine_environment();
    const ChildResult run = run_child({{WINE_PATH, BSR_CONTRACT_CHECK_EXE_PATH}, env, ""});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::size_t checked = 0;
    for (std::string line : split_lines(run.out)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_TRUE(line.ends_with(": ok")) << line;
        checked += line.ends_with(": ok");
    }
    EXPECT_GE(checked, 3 * run_table().size()) << "the fifteen and more, each kernel";
}

// A library user's program under wine: CPUID and XCR0 read as on Windows,
// the same methods as the native build's on this processor, and exact.
TEST(WindowsExecutable, DispatchTakesTheNativeMethodsUnderWine) {
    const std::vector<std::string> env = wine_environment();
    const ChildResult under_wine = run_child({{WINE_PATH, DISPATCH_PROBE_EXE_PATH}, env, ""});
    const ChildResult native = run_child({{DISPATCH_PROBE_PATH}, {}, ""});
    EXPECT_EQ(under_wine.exit_status, 0) << under_wine.out;
    std::vector<std::string> lines;
    for (std::string line : split_lines(under_wine.out)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    EXPECT_EQ(lines, split_lines(native.out));
    EXPECT_EQ(lines.size(), 6U);  // the level, four widths, "exact"
    EXPECT_EQ(lines.empty() ? "" : lines.back(), "exact");
}

TEST(WindowsExecutable, PrintsTheTableWithWindowsLineEndsUnderWine) {
    // The table's shape, not its figures: its waits return at once.
    const std::vector<std::string> env = wine_environment();
    std::vector<std::string> waits_at_once = env;
    waits_at_once.push_back("LD_PRELOAD=" FAST_SLEEP_PATH);
    const ChildResult run = run_child({{WINE_PATH, BSR_LATENCY_EXE_PATH, "--help", "junk"}, waits_at_once, "junk\n"});

    EXPECT_EQ(run.exit_status, 0);
    std::vector<std::string> lines = split_lines(run.out);
    for (std::string& line : lines) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    EXPECT_EQ(table_shape_problems(lines), std::vector<std::string>{});
}

}  // namespace
