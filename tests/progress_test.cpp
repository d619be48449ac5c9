// The progress line of a long run: on a terminal, what it does and the
// time it has left, over itself in place, taken away at the end; nowhere
// else a byte of it. A fake terminal and clock stand for the real ones.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "driver/platform/progress.h"
#include "driver/registry/run_table.h"
#include "driver/running/runs.h"
#include "fake_platform.h"
#include "processor_support.h"

namespace {

// What was written, each write apart, a clock the test moves and a width
// it sets (0: the terminal does not say).
struct FakeTerminal {
    std::vector<std::string> writes;
    double now = 100;
    unsigned columns = 0;

    ProgressTerminal terminal(bool is_terminal) {
        return {is_terminal, [this](const std::string& text) { writes.push_back(text); }, [this] { return now; },
                [this] { return columns; }};
    }
};

TEST(Progress, ShowsTheTimeLeftOnceThePhaseIsFarEnoughAlong) {
    FakeTerminal fake;
    {
        Progress progress(fake.terminal(true));
        progress.show("checking 1 of 4 rows: gpr_bsr 0%", 0);
        fake.now += 1;
        progress.show("checking 1 of 4 rows: gpr_bsr 50%", 0.125);  // too soon to tell
        fake.now += 29;
        progress.show("checking 3 of 4 rows: gpr_lzcnt 0%", 0.5);
        progress.start();  // a new phase: its clock starts afresh
        fake.now += 30;
        progress.show("timing round 51 of 101", 0.5);
    }
    EXPECT_EQ(fake.writes, (std::vector<std::string>{"\r\033[Kchecking 1 of 4 rows: gpr_bsr 0%",
                                                     "\r\033[Kchecking 1 of 4 rows: gpr_bsr 50%",
                                                     "\r\033[Kchecking 3 of 4 rows: gpr_lzcnt 0%, about 30 s left",
                                                     "\r\033[Ktiming round 51 of 101, about 30 s left",
                                                     "\r\033[K"}));
}

// A line wider than the terminal wraps, and its first rows stay behind
// each time it is written over: every line fits the width less a column,
// the estimate kept whole and the text cut, marked so; a terminal that
// does not say its width is taken for 80 columns. An estimate of a part of
// the work says which part.
TEST(Progress, EachLineFitsTheTerminal) {
    FakeTerminal fake;
    fake.columns = 50;
    const std::string long_text = "checking in every lane 3 of 12 rows: avx512_gfni_vpopcntb_pbsrb_cpp 40%";
    {
        Progress progress(fake.terminal(true));
        progress.show(long_text, 0);
        fake.now += 10;
        progress.show("timing round 21 of at most 301 (10 of a block of 20)", 0.5, " in this block");
        fake.columns = 0;
        progress.show(long_text + long_text, 0.5);
    }
    ASSERT_EQ(fake.writes.size(), 4u);
    const std::size_t over = std::string("\r\033[K").size();
    EXPECT_EQ(fake.writes[0], "\r\033[K" + long_text.substr(0, 46) + "...");
    EXPECT_EQ(fake.writes[1], "\r\033[Ktiming round 21..., about 10 s left in this block");
    EXPECT_EQ(fake.writes[1].size(), over + 49);
    EXPECT_EQ(fake.writes[2].size(), over + 79);
    EXPECT_EQ(fake.writes[2].substr(fake.writes[2].size() - 20), "..., about 10 s left");
}

TEST(Progress, WritesNothingWhereStandardErrorIsNoTerminal) {
    FakeTerminal fake;
    {
        Progress progress(fake.terminal(false));
        progress.show("checking 1 of 4 rows: gpr_bsr 0%", 0);
        fake.now += 60;
        progress.show("checking 3 of 4 rows: gpr_lzcnt 0%", 0.5);
        progress.clear();
    }
    EXPECT_EQ(fake.writes, std::vector<std::string>{});
}

TEST(Progress, TheTimeLeftIsRoundedAsAnEstimateDeserves) {
    const std::vector<std::pair<double, std::string>> cases{{3, "a few seconds left"},
                                                            {12, "about 15 s left"},
                                                            {59, "about 60 s left"},
                                                            {61, "about 1 min 10 s left"},
                                                            {120, "about 2 min left"},
                                                            {605, "about 10 min 10 s left"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(time_left_text(seconds), text) << seconds;
}

// The check says which row of how many it is on, on a terminal alone.
TEST(Progress, TheCheckShowsItsRowsOnATerminalOnly) {
    const Row* lzcnt = find_row(every_row(), "gpr_lzcnt");
    SKIP_UNLESS_PROCESSOR_RUNS(lzcnt->needs);
    fake_platform::reset();
    for (const bool terminal : {true, false}) {
        FakeTerminal fake;
        Progress progress(fake.terminal(terminal));
        CheckSettings settings;
        settings.range = {0, 0x10000};
        settings.threads = 1;
        settings.progress = &progress;
        volatile std::sig_atomic_t never = 0;
        (void)run_checks(std::vector<const Row*>{lzcnt}, detect_cpu_features(), settings, &never);
        if (!terminal) {
            EXPECT_EQ(fake.writes, std::vector<std::string>{});
            continue;
        }
        ASSERT_GE(fake.writes.size(), 2u);
        EXPECT_EQ(fake.writes.front(), "\r\033[Kchecking 1 of 1 rows: gpr_lzcnt 0%");
        EXPECT_EQ(fake.writes.back(), "\r\033[K") << "the line taken away at the end";
    }
}

}  // namespace
