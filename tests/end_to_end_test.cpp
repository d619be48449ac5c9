// The real bsr_latency binary, run as a user would run it. Each case is
// its own test, and no two run at the same time (they hold CTest's
// "timing" lock). What they check is what a run prints and how it ends,
// not its waits: those return at once (fast_sleep.c, preloaded), so that
// a run takes a fraction of a second, not fifteen.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>

#include "child_process.h"
#include "driver/platform/cpu.h"
#include "driver/registry/run_table.h"
#include "lines.h"
#include "table_shape.h"

namespace {

constexpr char fast_sleep[] = "LD_PRELOAD=" FAST_SLEEP_PATH;

TEST(EndToEnd, IgnoresArgumentsEnvironmentAndInput) {
    const ChildResult run = run_child({
        {BSR_LATENCY_PATH, "--help", "-n", "5", "junk argument", ""},
        {"LC_ALL=de_DE.UTF-8", "BSR_LATENCY_ROWS=gpr_bsr", "POSIXLY_CORRECT=1", fast_sleep},
        "sse_nothing\n--help\n\x01\x02\x03",
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(table_shape_problems(split_lines(run.out)), std::vector<std::string>{});
}

// Standard output that fails must not end the run or be reported.
class FailingOutput : public testing::TestWithParam<Output> {};

TEST_P(FailingOutput, RunsToTheEndSilentlyAndExitsZero) {
    const ChildResult run = run_child({{BSR_LATENCY_PATH}, {fast_sleep}, "", GetParam()});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FailingOutput,
                         testing::Values(Output::closed, Output::full_device, Output::gone_reader),
                         [](const testing::TestParamInfo<Output>& param_info) {
                             return std::string(output_name(param_info.param));
                         });

// Without the right to raise its priority the run is the same.
TEST(EndToEnd, RunsWithoutPrivileges) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to the nobody user";
    // A copy that the nobody user can reach, wherever the build tree lies.
    char dir_template[] = "/tmp/bsr_latency_unprivileged_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::filesystem::path dir = dir_template;
    const std::filesystem::path binary = dir / "bsr_latency";
    const std::filesystem::path waits = dir / "fast_sleep.so";
    std::filesystem::copy_file(BSR_LATENCY_PATH, binary);
    std::filesystem::copy_file(FAST_SLEEP_PATH, waits);
    chmod(dir.c_str(), 0755);
    chmod(binary.c_str(), 0755);
    chmod(waits.c_str(), 0755);

    const ChildResult run = run_child({{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups", binary.string()},
                                       {"LD_PRELOAD=" + waits.string()}, ""});
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(table_shape_problems(split_lines(run.out)), std::vector<std::string>{});
}

// A processor without SSE4.1, emulated: the four rows that need it are
// marked, the others measured. Any instruction past what that processor
// has, in the driver or the C library it uses, would end the run with
// SIGILL.
TEST(EndToEnd, ProcessorWithoutSse41) {
    ASSERT_STRNE(QEMU_X86_64_PATH, "") << "qemu-x86_64 (Debian's qemu-user) is not installed";
    const ChildResult run = run_child(
        {{QEMU_X86_64_PATH, "-E", fast_sleep, "-cpu", "core2duo", BSR_LATENCY_PATH}, {}, ""});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(table_shape_problems(split_lines(run.out),
                                   {{"sse_insext_pbsrd", "SSE4.1"},
                                    {"sse_insext_pbsrd_half", "SSE4.1"},
                                    {"sse_cvtdq2ps_pbsrd_msbcare_sse41", "SSE4.1"},
                                    {"sse_cvtdq2ps_pbsrd_bothcare_sse41", "SSE4.1"}}),
              std::vector<std::string>{});
}

// The stats table's rows in order, each with its figures or marked as not
// run for the extension in `unavailable`.
std::vector<std::string> stats_table_problems(const std::string& out,
                                              const std::map<std::string, std::string>& unavailable) {
    std::vector<std::string> problems;
    const std::vector<std::string> lines = split_lines(out);
    std::vector<std::string> names;
    for (const Row& row : every_row()) names.push_back(row.name);
    if (lines.size() <= names.size()) return {"only " + std::to_string(lines.size()) + " lines"};
    // median ticks, cycles~, net~ and tput~ with the half width
    // of their intervals where the rounds give one, lanes/cycle; then
    // array~, of a whole bit scan, else "-". A compiler's loop has array~
    // alone.
    // net~ is "-" where its baseline did not read a whole number of cycles.
    // A figure too few of whose calls found the core at rest (an emulator,
    // a busy host) carries the mark of one not seen at rest, "^".
    // A whole bit scan's name may carry the mark of a row no check has
    // proved yet (the tests share one cache, so whether one has depends on
    // the order they ran in).
    const std::string figure = R"( +-?[0-9]+\.[0-9]{2}( ±[0-9]+\.[0-9]{2})?\^?)";
    const std::string steps = R"( +[0-9]+\.[0-9]{3})" + figure + "(" +
                              figure + "| +-)" + figure + R"( +[0-9]+\.[0-9]{2})";
    const std::string array = R"( +[0-9]+\.[0-9]{2}( ±[0-9]+\.[0-9]{2})?\^?( {6})?)";
    const std::regex step_figures(steps + " +-"), scan_figures(steps + array), loop_figures("( +-){5}" + array);
    const std::span<const Row> rows = every_row();
    // And any row's name may carry the mark of figures that moved with the
    // processor's state (whether one did depends on the machine).
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& line = lines[1 + i];
        const auto marked = unavailable.find(names[i]);
        std::string name = names[i];
        if (marked == unavailable.end()) {
            if (rows[i].whole_scan() && line.rfind(name + "?", 0) == 0) name += "?";
            if (line.rfind(name + "*", 0) == 0) name += "*";
        }
        const std::regex& figures = rows[i].kernel == nullptr ? loop_figures
                                    : rows[i].whole_scan()    ? scan_figures
                                                              : step_figures;
        const std::string rest = line.rfind(name, 0) == 0 ? line.substr(name.size()) : "";
        const std::size_t text = rest.find_first_not_of(' ');
        const bool ok = text != std::string::npos && text > 0 &&
                        (marked != unavailable.end() ? rest.substr(text) == "n/a  (needs " + marked->second + ")"
                                                     : std::regex_match(rest, figures));
        if (!ok) problems.push_back(line);
    }
    return problems;
}

// The rows that a processor with `features` cannot run, and what each lacks.
std::map<std::string, std::string> unavailable_on(const CpuFeatures& features) {
    std::map<std::string, std::string> unavailable;
    for (const Row& row : every_row()) {
        if (!can_run_row(row, features)) unavailable[row.name] = features_text(missing_for(row, features));
    }
    return unavailable;
}

// A Core 2 as qemu emulates it: SSE2 to SSSE3, no SSE4.1, LZCNT, AVX or
// AVX-512, and no OSXSAVE.
const CpuFeatures core2{feature::sse2 | feature::sse3 | feature::ssse3};

TEST(EndToEndStats, ShortRealRun) {
    const ChildResult run = run_child({{BSR_LATENCY_STATS_PATH, "--repeat", "21"}, {}, ""});
    EXPECT_EQ(run.exit_status, 0);
    // No progress line, standard error is not a terminal; at most the
    // warning of rows whose interval came out wide on a busy machine.
    EXPECT_EQ(without_machine_warnings(run.err, "bsr_latency_stats"), "");
    EXPECT_EQ(stats_table_problems(run.out, unavailable_on(detect_cpu_features())),
              std::vector<std::string>{});
}

// A Core 2, emulated: the rows that need SSE4.1, LZCNT (whose encoding it
// would run as BSR), AVX2 or AVX-512 are marked, never run; the others
// are timed. Too few rounds for a steady median: the run says so.
TEST(EndToEndStats, ProcessorWithoutSse41LzcntOrAvx) {
    ASSERT_STRNE(QEMU_X86_64_PATH, "") << "qemu-x86_64 (Debian's qemu-user) is not installed";
    const ChildResult run = run_child(
        {{QEMU_X86_64_PATH, "-cpu", "core2duo", BSR_LATENCY_STATS_PATH, "--repeat", "1"}, {}, ""});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.err.find("warning: 1 rounds are too few"), std::string::npos) << run.err;
    EXPECT_EQ(stats_table_problems(run.out, unavailable_on(core2)), std::vector<std::string>{});
}

// Progress on a terminal, whatever the format; never in the output.
TEST(EndToEndStats, ProgressOnlyWhenStandardErrorIsATerminal) {
    for (const char* format : {"table", "csv", "json"}) {
        SCOPED_TRACE(format);
        ChildLaunch launch{{BSR_LATENCY_STATS_PATH, "--repeat", "21", "--format", format, "gpr_bsr"},
                       {}, ""};
        launch.stderr_on_terminal = true;
        ChildResult run = run_child(launch);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_NE(run.err.find("round 21 of 21"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("round 1 of 21"), std::string::npos);
    }
}

TEST(EndToEndStats, BadArgumentIsReportedWithStatusTwo) {
    const ChildResult run = run_child({{BSR_LATENCY_STATS_PATH, "--repeat", "0"}, {}, ""});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--repeat"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(see --help)"), std::string::npos) << run.err;
}

}  // namespace
