// The cross-built bsr_latency.exe: its kernels decoded from the linked
// image, and a run under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "child_process.h"
#include "kernel_shapes.h"
#include "lines.h"
#include "pe_image.h"
#include "table_shape.h"

namespace {

TEST(WindowsExecutable, KernelsAreExactlyTheirInstructionStreams) {
    PeCode code;
    std::string why;
    ASSERT_TRUE(load_pe_code(BSR_LATENCY_EXE_PATH, "chain_start", &code, &why)) << why;
    EXPECT_EQ(check_layout(code.image, kernel_shapes()), std::vector<std::string>{});
    for (const auto* shapes : {&modern_kernel_shapes(), &avx512_kernel_shapes()}) {
        for (const KernelShape& shape : *shapes) {
            std::uint64_t end = 0;
            EXPECT_EQ(check_kernel(code.image, shape, &end), std::vector<std::string>{});
        }
    }
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Under Windows x64 the throughput kernels also keep rsi, rdi and the low
// halves of xmm6-xmm15, saved around everything else.
KernelShape as_built_for_windows(KernelShape shape) {
    shape.preamble.insert(shape.preamble.end(), {"push rsi", "push rdi", "sub rsp, 168"});
    std::vector<std::string> restore;
    for (unsigned n = 6; n <= 15; ++n) {
        const std::string slot = n == 6 ? "[rsp]" : "[rsp+" + hex(16 * (n - 6)) + "]";
        const std::string xmm = "xmm" + std::to_string(n);
        shape.preamble.push_back("movdqu " + slot + ", " + xmm);
        restore.push_back("movdqu " + xmm + ", " + slot);
    }
    restore.insert(restore.end(), {"add rsp, 168", "pop rdi", "pop rsi"});
    const auto pops = std::find(shape.epilogue.begin(), shape.epilogue.end(), "pop r15");
    shape.epilogue.insert(pops, restore.begin(), restore.end());
    return shape;
}

TEST(WindowsExecutable, ThroughputKernelsSaveWhatWindowsHasTheCalleeKeep) {
    PeCode code;
    std::string why;
    ASSERT_TRUE(load_pe_code(BSR_LATENCY_EXE_PATH, "chain_start", &code, &why)) << why;
    for (const KernelShape& shape : throughput_kernel_shapes()) {
        std::uint64_t end = 0;
        EXPECT_EQ(check_kernel(code.image, as_built_for_windows(shape), &end),
                  std::vector<std::string>{});
    }
}

// Each test its own prefix: ending one wine server must not end another
// test's program.
std::vector<std::string> wine_environment(const std::string& prefix) {
    return {"WINEPREFIX=" + prefix, "HOME=" + prefix, "WINEDEBUG=-all",
            // No .NET or HTML engine: nothing to install, no dialog to show.
            "WINEDLLOVERRIDES=mscoree,mshtml=", "PATH=/usr/bin:/bin"};
}

// The scanners take their arguments and save registers by the Windows
// convention there: the same report as the native build's.
TEST(WindowsExecutable, ExactnessCheckerAgreesWithTheNativeOne) {
    const std::vector<std::string> env = wine_environment(WINE_PREFIX "-exactness");
    const std::vector<std::string> args{"--range", "0x7FFFFC00", "0x80000400", "--format", "csv"};
    std::vector<std::string> wine_argv{WINE_PATH, BSR_EXACTNESS_EXE_PATH};
    wine_argv.insert(wine_argv.end(), args.begin(), args.end());
    std::vector<std::string> native_argv{BSR_EXACTNESS_PATH};
    native_argv.insert(native_argv.end(), args.begin(), args.end());
    const ChildResult under_wine = run_child({wine_argv, env, ""});
    run_child({{WINESERVER_PATH, "-k"}, env, ""});
    const ChildResult native = run_child({native_argv, {}, ""});

    EXPECT_EQ(under_wine.exit_status, 0);
    std::vector<std::string> lines = split_lines(under_wine.out);
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    EXPECT_EQ(lines, split_lines(native.out));
}

TEST(WindowsExecutable, PrintsTheTableWithWindowsLineEndsUnderWine) {
    const std::vector<std::string> env = wine_environment(WINE_PREFIX);
    const ChildResult run =
        run_child({{WINE_PATH, BSR_LATENCY_EXE_PATH, "--help", "junk"}, env, "junk\n"});
    // wine keeps a server per prefix running for a while; end it now.
    run_child({{WINESERVER_PATH, "-k"}, env, ""});

    EXPECT_EQ(run.exit_status, 0);
    std::vector<std::string> lines = split_lines(run.out);
    for (std::string& line : lines) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    EXPECT_EQ(table_shape_problems(lines), std::vector<std::string>{});
}

}  // namespace
