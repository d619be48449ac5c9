// The cross-built bsr_latency.exe: its kernels decoded from the linked
// image, and a run under wine.
#include <gtest/gtest.h>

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

TEST(WindowsExecutable, PrintsTheTableWithWindowsLineEndsUnderWine) {
    const std::vector<std::string> env{
        "WINEPREFIX=" WINE_PREFIX, "HOME=" WINE_PREFIX, "WINEDEBUG=-all",
        // No .NET or HTML engine: nothing to install, no dialog to show.
        "WINEDLLOVERRIDES=mscoree,mshtml=", "PATH=/usr/bin:/bin"};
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
