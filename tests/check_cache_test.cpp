// The check cache: a row's result is kept under a key of everything it
// depends on, found again by the next run of the same code on the same
// processor, and never where the code, the processor's microcode or the
// inputs differ; a damaged file is ignored with a warning, a failed write
// leaves the results as they are.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "check_cache.h"
#include "fake_platform.h"
#include "runs.h"
#include "run_table.h"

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

// A file damaged, changed by hand or another tool's is never trusted:
// ignored with a warning, every row checked.
TEST(CheckCache, ADamagedFileIsIgnoredWithAWarning) {
    if (!can_run(detect_cpu_features(), lzcnt()->needs)) GTEST_SKIP() << "no LZCNT";
    fake_platform::reset();
    const std::string path = folder("damaged") + "/checks.json";
    std::vector<std::string> warnings;
    CheckCache cache = CheckCache::open(path, &warnings);
    (void)checked({lzcnt()}, &cache);
    std::string problem;
    ASSERT_TRUE(cache.save(&problem)) << problem;
    std::string text;
    {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t zero = text.find("\"zero\": 63");
    ASSERT_NE(zero, std::string::npos) << text;
    for (const std::string& edited : {text.replace(zero, 10, "\"zero\": 64"), std::string("{\"tool\": \"bsr\""),
                                      std::string("{\"schema\": 1, \"tool\": \"another\"}")}) {
        std::ofstream(path) << edited;
        warnings.clear();
        CheckCache read = CheckCache::open(path, &warnings);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(": ignored, every row is checked"), std::string::npos) << warnings[0];
        EXPECT_EQ(read.size(), 0u);
        EXPECT_FALSE(checked({lzcnt()}, &read).rows[0].from_cache);
    }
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
