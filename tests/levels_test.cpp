// The one list of levels (cpu/levels.def): what every part that reads it
// takes for granted of it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/platform/cpu.h"
#include "driver/registry/bank.h"

namespace {

// Within a kind, each level runs everything the one below it does, and
// more: "lowest first" is what the library's choice and the verdicts'
// "the level below" rest on. No two of a kind share a token or a name.
TEST(Levels, EachKindRisesAndNamesEachLevelOnce) {
    for (const bool scalar : {true, false}) {
        SCOPED_TRACE(scalar ? "values" : "vectors");
        const Level* below = nullptr;
        std::set<std::string> tokens, names;
        for (const Level& level : levels()) {
            if (level.scalar != scalar) continue;
            EXPECT_TRUE(tokens.insert(level.token).second) << level.token;
            EXPECT_TRUE(names.insert(level.name).second) << level.name;
            if (below != nullptr) {
                EXPECT_EQ(below->features & ~level.features, 0U) << level.name << " lacks some of " << below->name;
                EXPECT_NE(below->features, level.features) << level.name << " adds nothing to " << below->name;
            }
            below = &level;
        }
        ASSERT_NE(below, nullptr);
    }
    // The library's levels are the vectors', in the list's order.
    EXPECT_STREQ(bsr::cpu::vector_levels().front().name, "x86-64");
    EXPECT_FALSE(bsr::cpu::vector_levels().front().scalar);
    EXPECT_EQ(bsr::cpu::vector_levels().size() + 2, levels().size());
}

// A level's widest registers run on every machine of the level: code built
// for it may use them. Its features are what the feature check knows.
TEST(Levels, EachLevelsBankRunsAtIt) {
    for (const Level& level : levels()) {
        SCOPED_TRACE(level.name);
        const Bank* bank = nullptr;
        for (const Bank* b : every_bank()) {
            if (std::string(b->name) == level.bank) bank = b;
        }
        ASSERT_NE(bank, nullptr) << level.bank << " is no bank";
        EXPECT_EQ(bank->vector(), !level.scalar);
        EXPECT_EQ(bank->needs & ~level.features, 0U) << features_text(bank->needs & ~level.features);
        EXPECT_EQ(with_implied(level.features), level.features);
        EXPECT_EQ(level.features & feature::unknown, 0U);
    }
}

TEST(Levels, NamesAndAliasesFindTheirLevelInAnyCase) {
    struct Case {
        const char* text;
        const char* name;  // null: none
    } cases[] = {
        {"x86-64", "x86-64"},   {"X86-64-V1", "x86-64"}, {"lzcnt", "LZCNT"},     {"ssse3", "SSSE3"},
        {"sse4.1", "SSE4.1"},   {"x86-64-v2", "SSE4.1"}, {"avx2", "AVX2"},       {"x86-64-v3", "AVX2"},
        {"avx-512", "AVX-512"}, {"AVX512", "AVX-512"},   {"x86-64-v4", "AVX-512"}, {"avx", nullptr},
        {"", nullptr},          {"x86-64-v5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* name = level_named(c.text);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
    }
    // Both kinds have an x86-64; an alias of either finds each kind's.
    ASSERT_NE(bsr::cpu::level_of_kind("x86-64-v1", true), nullptr);
    EXPECT_TRUE(bsr::cpu::level_of_kind("x86-64-v1", true)->scalar);
    EXPECT_EQ(bsr::cpu::level_of_kind("LZCNT", false), nullptr);
    // The help names every level once, with its aliases.
    const std::string help = level_names_text();
    for (const Level& level : levels()) EXPECT_NE(help.find(level.name), std::string::npos) << level.name;
    EXPECT_EQ(help.find("x86-64,"), help.rfind("x86-64,")) << help;
}

}  // namespace
