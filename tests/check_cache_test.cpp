// The check cache: a row's result is kept under a key of everything it
// depends on, found again by the next run of the same code on the same
// processor, and never where the code, the processor's microcode or the
// inputs differ; every fault any check of that code found is reported by
// every later run, and --recheck replaces them all; runs that save at once
// keep each other's results; a damaged file is moved aside with a warning,
// never written over; a failed write leaves the results as they are and
// says why.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "driver/platform/platform.h"
#include "driver/records/check_cache.h"
#include "driver/records/record.h"
#include "driver/registry/run_table.h"
#include "driver/running/runs.h"
#include "fake_platform.h"
#include "programs/bsr_exactness/exactness_report.h"

namespace check_cache_test {

const Row* lzcnt() { return find_row(every_row(), "gpr_lzcnt"); }

std::string folder(const std::string& name) {
    const std::string path = testing::TempDir() + "check_cache_" + name;
    std::filesystem::remove_all(path);
    return path;
}

ExactnessRecord checked(const std::vector<const Row*>& rows, CheckCache* cache, bool recheck = false) {
    CheckSettings settings;
    settings.range = {0, 0x2000};
    settings.threads = 1;
    settings.cache = cache;
    settings.recheck = recheck;
    volatile std::sig_atomic_t never = 0;
    return run_checks(rows, detect_cpu_features(), settings, &never);
}

// Kept, written, read back by the next run, which checks nothing again;
// --recheck checks it again.
TEST(CheckCache, TheNextRunFindsTheResultAndRecheckChecksAgain) {
    if (!can_run(detect_cpu_features(), lzcnt()->needs)) GTEST_SKIP() << "no LZCNT";
    fake_platform::reset();
    const std::string path = folder("hit") + "/checks.json";
    std::vector<std::string> warnings;
    CheckCache first = CheckCache::open(path, &warnings);
    const ExactnessRecord fresh = checked({lzcnt()}, &first);
    EXPECT_FALSE(fresh.rows[0].from_cache);
    EXPECT_EQ(first.size(), 1u);
    std::string problem;
    ASSERT_TRUE(first.save(&problem)) << problem;

    CheckCache second = CheckCache::open(path, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    const ExactnessRecord again = checked({lzcnt()}, &second);
    EXPECT_TRUE(again.rows[0].from_cache);
    EXPECT_EQ(again.rows[0].checked_on, fresh.rows[0].checked_on);
    EXPECT_EQ(again.rows[0].check.zero, std::int64_t{63});
    EXPECT_EQ(again.rows[0].check.wrong.total(), 0u);
    EXPECT_FALSE(checked({lzcnt()}, &second, true).rows[0].from_cache);
}

// The same row's name with other code (a row built twice, with two
// bodies), another microcode, other inputs: other keys.
TEST(CheckCache, AKeyChangesWithTheCodeTheMicrocodeAndTheInputs) {
    const Row* row = lzcnt();
    Row other_code = *row;
    other_code.array = find_row(every_row(), "gpr_bsr")->array;
    CheckKeyParts parts;
    parts.machine.microcode = "0xa0011d5";
    const auto key = check_key(*row, parts);
    ASSERT_TRUE(key);
    EXPECT_EQ(check_key(*row, parts), key) << "the same again";
    EXPECT_NE(check_key(other_code, parts), key);
    CheckKeyParts microcode = parts;
    microcode.machine.microcode = "0xa0011d7";
    EXPECT_NE(check_key(*row, microcode), key);
    CheckKeyParts range = parts;
    range.range = {0x1000, 0x2000};
    EXPECT_NE(check_key(*row, range), key);
    CheckKeyParts every = parts;
    every.every_lane = true;
    EXPECT_NE(check_key(*row, every), key);
}

// ---- every check of one code on one processor counts ----

// A row of four lanes that the baseline runs and that is right for every
// input: any fault the cache holds of it is one a test put there.
const Row* clampcare() { return find_row(every_row(), "sse_cvtdq2ps_pbsrd_clampcare"); }

constexpr Range all_of_test{0, 0x2000};  // what a test run checks, unless said
constexpr Range around_fault{0x1200, 0x1300};
constexpr std::uint64_t fault = 0x1234;  // bit 12: lane 3 gives 13

// A check kept of the row: of `range`, side by side or in every lane,
// wrong at `fault` alone (there found in lane 3) or nowhere.
struct Kept {
    Range range;
    bool every_lane;
    bool wrong;
};

void keep(CheckCache& cache, const Row& row, const Kept& kept) {
    const Machine machine = describe_machine();
    CachedCheck c;
    c.range = kept.range;
    c.checked = "2026-12-01T00:00:00Z";
    c.check.every_lane = kept.every_lane;
    c.check.zero_checked = kept.range.lo == 0;
    if (c.check.zero_checked) c.check.zero = -127;
    if (kept.wrong) {
        c.check.wrong.below_top_bit = 1;
        c.check.first = WrongInput{fault, 13, kept.every_lane ? 1ULL << 3 : 0};
    }
    cache.keep(*check_key(row, {kept.range, false, kept.every_lane, machine}), *check_group(row, machine), row.name, c);
}

struct Combination {
    const char* name;
    std::vector<Kept> kept;
    Range range;  // the run's
    bool every_lane, recheck;
    // What the run reports: wrong inputs, its first (0: none) and the
    // lanes it names, whether the result came from the cache, the faults
    // of earlier checks it lists; and the checks of the row kept after it.
    std::uint64_t wrong, first, first_lanes;
    bool from_cache;
    std::size_t earlier, kept_after;
};

class CheckCacheCombines : public testing::TestWithParam<Combination> {};

TEST_P(CheckCacheCombines, EveryFaultOfTheCodeIsReportedUntilRecheckReplacesThem) {
    const Combination& c = GetParam();
    fake_platform::reset();
    const std::string path = folder(std::string("combined_") + c.name) + "/checks.json";
    std::vector<std::string> warnings;
    CheckCache cache = CheckCache::open(path, &warnings);
    for (const Kept& kept : c.kept) keep(cache, *clampcare(), kept);
    CheckSettings settings;
    settings.range = c.range;
    settings.threads = 1;
    settings.every_lane = c.every_lane;
    settings.recheck = c.recheck;
    settings.cache = &cache;
    volatile std::sig_atomic_t never = 0;
    const ExactnessRecord record = run_checks(std::vector<const Row*>{clampcare()}, detect_cpu_features(), settings, &never);
    const RowReport& r = record.rows.at(0);
    EXPECT_EQ(r.check.wrong.total(), c.wrong);
    EXPECT_EQ(r.check.first ? r.check.first->x : 0, c.first);
    EXPECT_EQ(r.check.first ? r.check.first->lanes : 0, c.first_lanes);
    EXPECT_EQ(r.from_cache, c.from_cache);
    EXPECT_EQ(r.earlier_faults.size(), c.earlier);
    // The file holds what the run left, --recheck's forgetting included.
    std::string problem;
    ASSERT_TRUE(cache.save(&problem)) << problem;
    const std::string group = *check_group(*clampcare(), describe_machine());
    EXPECT_EQ(cache.checks_of(group).size(), c.kept_after);
    EXPECT_EQ(CheckCache::open(path, &warnings).checks_of(group).size(), c.kept_after);
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    CheckCache, CheckCacheCombines,
    testing::Values(
        // The check in every lane supersedes the one side by side.
        Combination{"one_lane_then_every_lane", {{all_of_test, false, false}, {all_of_test, true, true}},
                    all_of_test, false, false, 1, fault, 1U << 3, true, 0, 2},
        // A fault of a check in every lane of fewer inputs: counted, and
        // listed with where it came from.
        Combination{"every_lane_of_fewer_inputs", {{all_of_test, false, false}, {around_fault, true, true}},
                    all_of_test, false, false, 1, fault, 1U << 3, true, 1, 2},
        // A check now, in every lane, that finds nothing forgets it not.
        Combination{"checked_again_in_every_lane", {{all_of_test, false, false}, {around_fault, true, true}},
                    all_of_test, true, false, 1, fault, 1U << 3, false, 1, 3},
        // Outside the run's inputs: listed, not counted.
        Combination{"outside_the_range", {{around_fault, true, true}}, {0, 0x1000}, false, false, 0, 0, 0, false,
                    1, 2},
        // A fault side by side, found again by a check side by side of other
        // inputs that put it in another lane.
        Combination{"side_by_side_of_other_inputs", {{around_fault, false, true}}, all_of_test, false, false, 1,
                    fault, 0, false, 1, 2},
        // --recheck: the row's every check replaced by the one it makes.
        Combination{"recheck", {{all_of_test, false, false}, {all_of_test, true, true}, {around_fault, true, true}},
                    all_of_test, false, true, 0, 0, 0, false, 0, 1}),
    [](const testing::TestParamInfo<Combination>& param_info) { return std::string(param_info.param.name); });

// A fault an earlier check found is shown with its lane and where it came
// from, and read back from the record as written.
TEST(CheckCache, AnEarlierFaultIsShownWithItsLaneAndWhereItCameFrom) {
    fake_platform::reset();
    std::vector<std::string> warnings;
    CheckCache cache = CheckCache::open(folder("shown") + "/checks.json", &warnings);
    keep(cache, *clampcare(), {all_of_test, false, false});
    keep(cache, *clampcare(), {around_fault, true, true});
    const ExactnessRecord record = checked({clampcare()}, &cache);
    // The table's lines as one, its wrapping undone.
    std::string table;
    for (const char ch : format_exactness(record, OutputFormat::table)) {
        if (ch == ' ' && !table.empty() && table.back() == ' ') continue;
        table += ch == '\n' ? ' ' : ch;
    }
    EXPECT_NE(table.find("sse_cvtdq2ps_pbsrd_clampcare: 0x00001234 gives 13 in lane 3, found by a check in every "
                         "lane of [0x00001200, 0x00001300) on 2026-12-01"),
              std::string::npos)
        << table;
    EXPECT_NE(format_exactness(record, OutputFormat::csv).find(",1,0,0x00001234,13,-127,,,32,all,8191,,no,3,0x00001234\n"),
              std::string::npos);
    std::string problem;
    const std::optional<ExactnessRecord> read = parse_exactness_record(exactness_json_text(record), &problem);
    ASSERT_TRUE(read) << problem;
    ASSERT_EQ(read->rows[0].earlier_faults.size(), 1u);
    const EarlierFault& f = read->rows[0].earlier_faults[0];
    EXPECT_EQ(f.input.x, fault);
    EXPECT_EQ(f.input.lanes, 1U << 3);
    EXPECT_TRUE(f.every_lane);
    EXPECT_EQ(f.range.lo, around_fault.lo);
    EXPECT_EQ(read->rows[0].check.first->lanes, 1U << 3);
}

// ---- runs that save at once ----

// Two runs started together both read the file before either writes:
// each save adds its own results to what the file holds by then.
TEST(CheckCache, RunsThatSaveAtOnceKeepEachOthersResults) {
    fake_platform::reset();
    const std::string path = folder("together") + "/checks.json";
    std::vector<std::string> warnings;
    CheckCache first = CheckCache::open(path, &warnings);
    CheckCache second = CheckCache::open(path, &warnings);
    keep(first, *clampcare(), {all_of_test, false, false});
    keep(second, *lzcnt(), {all_of_test, false, false});
    std::string problem;
    ASSERT_TRUE(first.save(&problem)) << problem;
    ASSERT_TRUE(second.save(&problem)) << problem;
    const CheckCache after = CheckCache::open(path, &warnings);
    for (const Row* row : {clampcare(), lzcnt()}) {
        EXPECT_TRUE(after.find(*check_key(*row, {all_of_test, false, false, describe_machine()}))) << row->name;
    }
}

// The read, the merge and the write happen under the folder's lock
// (checks.json.lock beside the file): a save waits while another run holds
// it, then adds to what that one wrote meanwhile.
TEST(CheckCache, ASaveWaitsForTheLockOfAnother) {
    fake_platform::reset();
    const std::string other = folder("lock_other") + "/checks.json";
    std::vector<std::string> warnings;
    CheckCache holder = CheckCache::open(other, &warnings);
    keep(holder, *clampcare(), {all_of_test, false, false});
    std::string problem;
    ASSERT_TRUE(holder.save(&problem)) << problem;

    const std::string path = folder("lock") + "/checks.json";
    CheckCache waiting = CheckCache::open(path, &warnings);
    keep(waiting, *lzcnt(), {all_of_test, false, false});
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto held = std::make_unique<platform::FileLock>(path + ".lock");
    bool saved = false;
    std::thread saver([&] { saved = waiting.save(&problem); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(path)) << "written while another held the lock";
    std::filesystem::copy_file(other, path);  // what the holder writes before it lets go
    held.reset();
    saver.join();
    EXPECT_TRUE(saved) << problem;
    const CheckCache after = CheckCache::open(path, &warnings);
    for (const Row* row : {clampcare(), lzcnt()}) {
        EXPECT_TRUE(after.find(*check_key(*row, {all_of_test, false, false, describe_machine()}))) << row->name;
    }
}

// A file damaged, changed by hand or another tool's is never trusted, and
// never written over: it is moved aside, named in the warning, whole as it
// was; every row is checked, and the next save writes a new file beside it.
TEST(CheckCache, ADamagedFileIsKeptAsideNeverWrittenOver) {
    if (!can_run(detect_cpu_features(), lzcnt()->needs)) GTEST_SKIP() << "no LZCNT";
    fake_platform::reset();
    const std::string dir = folder("damaged");
    const std::string path = dir + "/checks.json";
    std::vector<std::string> warnings;
    CheckCache cache = CheckCache::open(path, &warnings);
    (void)checked({lzcnt()}, &cache);
    std::string problem;
    ASSERT_TRUE(cache.save(&problem)) << problem;
    const auto contents = [](const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string text = contents(path);
    const std::size_t zero = text.find("\"zero\": 63");
    ASSERT_NE(zero, std::string::npos) << text;
    for (const std::string& edited : {text.replace(zero, 10, "\"zero\": 64"), text.substr(0, text.size() / 2),
                                      std::string("{\"schema\": 2, \"tool\": \"another\"}")}) {
        std::ofstream(path) << edited;
        warnings.clear();
        CheckCache read = CheckCache::open(path, &warnings);
        ASSERT_EQ(warnings.size(), 1u);
        const std::string aside_note = ": moved aside to " + path + ".unreadable-";
        const std::size_t at = warnings[0].find(aside_note);
        ASSERT_NE(at, std::string::npos) << warnings[0];
        const std::string aside = warnings[0].substr(at + 17, warnings[0].find(' ', at + 17) - at - 17);
        EXPECT_EQ(contents(aside), edited) << "kept whole, as it was";
        EXPECT_NE(warnings[0].find("every row is checked"), std::string::npos) << warnings[0];
        EXPECT_EQ(read.size(), 0u);
        EXPECT_FALSE(checked({lzcnt()}, &read).rows[0].from_cache);
        ASSERT_TRUE(read.save(&problem)) << problem;
        EXPECT_EQ(contents(aside), edited) << "the new file beside it, not over it";
        EXPECT_NE(contents(path), edited);
        std::filesystem::remove(aside);
    }
    // Damaged between this run's reading and its saving: moved aside then.
    CheckCache late = CheckCache::open(path, &warnings);
    (void)checked({lzcnt()}, &late, true);
    std::ofstream(path) << "{\"damaged\": ";
    warnings.clear();
    ASSERT_TRUE(late.save(&problem, &warnings)) << problem;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("moved aside to"), std::string::npos) << warnings[0];
    std::size_t aside_files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        aside_files += entry.path().filename().string().rfind("checks.json.unreadable-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(aside_files, 1u);
}

// A write that fails says why: the system's reason for the rename that
// failed, never that of cleaning up after it ("Success").
TEST(CheckCache, AWriteThatFailsSaysWhy) {
    const std::string in_the_way = folder("in_the_way");
    std::filesystem::create_directories(in_the_way + "/checks.json/a file");
    std::string problem;
    EXPECT_FALSE(write_record_file(in_the_way + "/checks.json", "{}", &problem));
    EXPECT_EQ(problem.find("Success"), std::string::npos) << problem;
    EXPECT_NE(problem.find("cannot write " + in_the_way + "/checks.json: "), std::string::npos) << problem;
    std::filesystem::remove_all(in_the_way);
}

// A folder that cannot be written: the save says why, the run's results
// stand.
TEST(CheckCache, AFolderThatCannotBeWrittenLeavesTheResults) {
    if (!can_run(detect_cpu_features(), lzcnt()->needs)) GTEST_SKIP() << "no LZCNT";
    if (geteuid() == 0) {
        // Root writes anywhere: a file stands where the folder would be.
        const std::string blocked = folder("blocked");
        std::ofstream(blocked) << "a file, not a folder";
        std::vector<std::string> warnings;
        CheckCache cache = CheckCache::open(blocked + "/checks.json", &warnings);
        const ExactnessRecord record = checked({lzcnt()}, &cache);
        std::string problem;
        EXPECT_FALSE(cache.save(&problem));
        EXPECT_NE(problem.find("cannot"), std::string::npos) << problem;
        EXPECT_EQ(record.rows[0].check.zero, std::int64_t{63});
        std::filesystem::remove(blocked);
        return;
    }
    const std::string locked = folder("locked");
    std::filesystem::create_directories(locked);
    chmod(locked.c_str(), 0500);
    std::vector<std::string> warnings;
    CheckCache cache = CheckCache::open(locked + "/checks.json", &warnings);
    const ExactnessRecord record = checked({lzcnt()}, &cache);
    std::string problem;
    EXPECT_FALSE(cache.save(&problem));
    EXPECT_EQ(record.rows[0].check.zero, std::int64_t{63});
    chmod(locked.c_str(), 0700);
}

}  // namespace check_cache_test
