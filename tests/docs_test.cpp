// The README and every page of docs/ name only options the programs take,
// rows the registry has and files that exist; a page gone stale on purpose
// is the positive control.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "docs_check.h"
#include "driver/registry/run_table.h"

namespace {

const std::filesystem::path root = SOURCE_DIR;

TEST(Docs, APageGoneStaleIsFoundOut) {
    const std::filesystem::path page = root / "tests/fixtures/docs/stale_page.md";
    const std::string name = "tests/fixtures/docs/stale_page.md";
    const std::vector<std::string> problems = docs_problems(page, root);
    ASSERT_EQ(problems.size(), 5u) << ::testing::PrintToString(problems);
    EXPECT_EQ(problems[0].rfind(name + ":7: bsr_atlas does not take it: ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find("--made-up-option"), std::string::npos) << problems[0];
    EXPECT_EQ(problems[1], name + ":12: no row avx2_no_such_pbsrd");
    EXPECT_EQ(problems[2], name + ":13: no file docs/no_such_page.md");
    EXPECT_EQ(problems[3], name + ":13: no file ../no_such_folder/atlas.md");
    // In what a program printed too; the repository's example methods
    // (tests/fixtures/methods/) are rows of a build with them.
    EXPECT_EQ(problems[4], name + ":27: no row avx2_gone_pbsrd");
}

// A long page starts with a list of its sections, each a link to it; one
// without, or whose list has fallen behind its sections, is found out.
TEST(Docs, ALongPageStartsWithItsContents) {
    const std::filesystem::path page = std::filesystem::temp_directory_path() / "bsr_docs_long_page.md";
    const auto write = [&](const std::string& contents) {
        std::ofstream out(page);
        out << "# A long page\n\nWhat it is about.\n\n" << contents << "\n## First\n\n## The `--second` one\n";
        for (int i = 0; i < 160; ++i) out << "text\n";
    };
    write("");
    std::vector<std::string> problems = docs_problems(page, root);
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("a long page without its contents at its top"), std::string::npos);
    write("**Contents:**\n- [First](#first)\n");
    problems = docs_problems(page, root);
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("the contents are not the page's sections"), std::string::npos);
    write("**Contents:**\n- [First](#first)\n- [The `--second` one](#the---second-one)\n");
    EXPECT_TRUE(docs_problems(page, root).empty()) << ::testing::PrintToString(docs_problems(page, root));
    std::filesystem::remove(page);
}

// Every hand-written row is in the table of rows of docs/bsr_latency.md,
// where a new one is added (docs/architecture.md says so).
TEST(Docs, EveryHandWrittenRowIsInTheTableOfRows) {
    std::ifstream in(root / "docs" / "bsr_latency.md");
    std::stringstream text;
    text << in.rdbuf();
    for (const Row& row : every_row()) {
        if (row.origin != MethodOrigin::hand_written) continue;
        EXPECT_NE(text.str().find("| `" + std::string(row.name) + "` |"), std::string::npos) << row.name;
    }
}

TEST(Docs, EveryPageNamesWhatExists) {
    std::vector<std::filesystem::path> pages{root / "README.md"};
    if (std::filesystem::is_directory(root / "docs")) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "docs")) {
            if (entry.path().extension() == ".md") pages.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& page : pages) {
        for (const std::string& problem : docs_problems(page, root)) ADD_FAILURE() << problem;
    }
}

}  // namespace
