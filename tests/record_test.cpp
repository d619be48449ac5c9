// The record that the companion tools write: the machine as CPUID and the
// platform describe it, where and how the run was placed, and its JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "driver/measuring/placement.h"
#include "driver/measuring/statistics.h"
#include "driver/platform/machine.h"
#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "driver/records/record_json.h"
#include "driver/registry/code_digest.h"
#include "driver/running/runs.h"
#include "fake_platform.h"
#include "fake_processor.h"
#include "fake_rows.h"
#include "programs/bsr_latency_stats/stats_compare.h"
#include "programs/bsr_latency_stats/stats_report.h"

namespace {

// Checks how a run is described and kept: the machine read from CPUID and the platform, the
// thread's placement, and the JSON that carries both along with the figures. The machine and
// placement tests set up the state behind fake_platform::reset() first and then call the code
// under test, which reads it. The record tests start from full_record(), change what they need,
// write it with format_stats() and mostly read it back with parse_stats_record(). Where a test
// wants figures held to their rounds, it gives a row as many rounds as run.rounds says.
TEST(MachineRecord, FromCpuidAndThePlatform) {
    struct Case {
        const char* what;
        std::uint32_t signature, leaf1_ecx;
        std::string vendor, brand;
        unsigned family, model, stepping;
        bool hypervisor;
    };
    // The signature holds, from the lowest bits, stepping, model and family of four bits each,
    // then from bit 16 the extended model and from bit 20 the extended family. 0x00B00F21 gives
    // family 15 + 11 = 26 and model 2; 0x00A60F12 gives family 15 + 10 = 25 and model 0x61 = 97;
    // 0x000906EA gives model 0x9E = 158 and stepping 10. In 0x00F40543 both extended fields are
    // set, to show that family 5 ignores them.
    const Case cases[] = {
        // Family 0xF + extended family 0x0B; the extended model counts.
        {"a Zen 5 in a virtual machine", 0x00B00F21, 1U << 31, "AuthenticAMD",
         "  AMD EPYC 9555 64-Core Processor  ", 26, 2, 1, true},
        {"a Zen 4", 0x00A60F12, 0, "AuthenticAMD", "AMD Ryzen 7 7700X 8-Core Processor", 25, 97,
         2, false},
        // Family 6: the extended model counts, the extended family not.
        {"a Coffee Lake", 0x000906EA, 0, "GenuineIntel", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
         6, 158, 10, false},
        // Family 5: neither extension counts.
        {"a Pentium", 0x00F40543, 0, "GenuineIntel", "", 5, 4, 3, false},
    };
    // All cases run in one test body, so the trace names the case in a failure message, and the
    // processor and platform are built afresh for each so that nothing carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProcessor processor;
        processor.name(c.vendor, c.brand);
        // Leaf 0x80000000 is where CPUID says how far its extended leaves go. Without it the brand
        // leaves must not be relied on, and the brand has to come out empty. The erase comes after
        // name(), which is handed the brand.
        if (c.brand.empty()) processor.leaves.erase(0x80000000);  // no brand string leaves
        // The four values are EAX, EBX, ECX and EDX of leaf 1: the signature is in EAX, and bit 31
        // of ECX is the one a hypervisor sets.
        processor.leaves[1] = {c.signature, 0, c.leaf1_ecx, 0};
        auto& fake = fake_platform::reset();
        fake.allowed = {2, 3, 5};
        fake.microcode = "0xb404023";
        const Machine m = describe_machine(processor);
        EXPECT_EQ(m.vendor, c.vendor);
        // The expected brand is the given one without the spaces at either end. An empty brand is
        // kept apart here because find_first_not_of() would give npos, and substr(npos) throws. On
        // the next line npos does no harm: npos + 1 wraps to 0 and the result is empty.
        const std::string brand = c.brand.empty() ? "" : c.brand.substr(c.brand.find_first_not_of(' '));
        EXPECT_EQ(m.brand, brand.substr(0, brand.find_last_not_of(' ') + 1));
        EXPECT_EQ(m.family, c.family);
        EXPECT_EQ(m.model, c.model);
        EXPECT_EQ(m.stepping, c.stepping);
        EXPECT_EQ(m.hypervisor, c.hypervisor);
        EXPECT_EQ(m.microcode, "0xb404023");
        // The count of the processors allowed, {2, 3, 5}, and not the highest number among them.
        EXPECT_EQ(m.logical_processors, 3u);
        EXPECT_EQ(m.os, "Linux 6.1.0-28-amd64");
        EXPECT_NE(m.compiler, "");
    }
    // The loop left a microcode revision in the fake platform. After this reset there is none, and
    // the field must then be nullopt, not an empty string.
    fake_platform::reset();
    EXPECT_EQ(describe_machine(FakeProcessor{}).microcode, std::nullopt);
}

// Runs place_measuring_thread() against a platform that may refuse, and compares the exact list of
// calls it made as well as the placement it reports. The order counts too: the pin comes before
// the raise.
TEST(Placement, TheUsersProcessorAndNiceValueHold) {
    struct Case {
        const char* what;
        std::vector<unsigned> allowed;
        std::optional<unsigned> cpu;
        bool priority_normal, pin_refused, raise_refused;
        std::vector<std::string> calls;
        unsigned placed_on;
        bool pinned, raised;
        std::size_t warnings;
    };
    // With no processor asked for, the first allowed one is taken: {2, 3} gives 2. A priority that
    // is not normal is the user's own choice, so no raise is tried and nothing is warned of. A
    // refused pin or a refused raise costs one warning and does not stop the run: after a refused
    // pin the raise is still tried, and cpu still names the processor that was chosen.
    const Case cases[] = {
        {"unrestricted", {0, 1, 2, 3}, {}, true, false, false, {"pin 0", "raise_priority"}, 0,
         true, true, 0},
        {"started with taskset -c 2,3", {2, 3}, {}, true, false, false, {"pin 2", "raise_priority"},
         2, true, true, 0},
        {"--cpu 3", {0, 1, 2, 3}, 3, true, false, false, {"pin 3", "raise_priority"}, 3, true,
         true, 0},
        {"started with nice -n 10", {0, 1}, {}, false, false, false, {"pin 0"}, 0, true, false, 0},
        {"pinning refused", {0, 1}, {}, true, true, false, {"pin 0", "raise_priority"}, 0, false,
         true, 1},
        {"no right to raise the priority", {0, 1}, {}, true, false, true,
         {"pin 0", "raise_priority"}, 0, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& fake = fake_platform::reset();
        // The platform's answers must be in place before the call below, since the placement is
        // decided from them.
        fake.allowed = c.allowed;
        fake.priority_normal = c.priority_normal;
        fake.pin_refused = c.pin_refused;
        fake.raise_refused = c.raise_refused;
        const Placement p = place_measuring_thread(c.cpu);
        EXPECT_EQ(fake.log, c.calls);
        EXPECT_EQ(p.cpu, c.placed_on);
        EXPECT_EQ(p.pinned, c.pinned);
        EXPECT_EQ(p.priority_raised, c.raised);
        EXPECT_EQ(p.warnings.size(), c.warnings);
    }
}

// Neighbouring numbers are folded into a range, two of them being enough (8-9), while a lone
// number stands without a dash (6). The gap at 7 shows that being allowed means membership of the
// set, not lying between its ends.
TEST(Placement, ProcessorSets) {
    fake_platform::reset().allowed = {0, 1, 2, 3, 6, 8, 9};
    EXPECT_TRUE(processor_allowed(6));
    EXPECT_FALSE(processor_allowed(7));
    EXPECT_EQ(processor_list({0, 1, 2, 3, 6, 8, 9}), "0-3,6,8-9");
    EXPECT_EQ(processor_list({5}), "5");
}

// The argument counts seconds since the epoch. 1797194444 is 20800 whole days of 86400 seconds and
// 74444 seconds more, and 74444 = 20 * 3600 + 40 * 60 + 44 gives the time of day.
TEST(Record, UtcTimestamps) {
    EXPECT_EQ(utc_timestamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utc_timestamp(1797194444), "2026-12-13T20:40:44Z");
}

// The record the tests below start from, returned by value so that each may change its own. One
// row has all its figures; the other needs SSE4.1, which the machine's extensions here leave out,
// and so has none. The braces fill the fields by position, so a field added or moved in Machine or
// in the run's struct shifts the values here.
StatsRecord full_record() {
    StatsRecord record;
    record.machine = {"AuthenticAMD", "AMD EPYC 9555 64-Core Processor", "Zen 5", 26, 2, 1,
                      std::string("0xb002116"), true, 2, "Linux 6.1.0-28-amd64", "GCC 12.2.0",
                      feature::sse2 | feature::sse3 | feature::ssse3 | feature::lzcnt};
    record.run = {"2026-12-13T20:30:44Z", 201, {}, 1, true, false, 2.1, true, 57, 0.02513};
    // Some values carry more digits than the JSON keeps, to show the rounding: the median 1.2649
    // is written as 1.265, and the clock disagreement 0.02513 above as 0.0251. The rounds, such as
    // 2.00041, are written whole.
    RowStats bsr = timed_stats("gpr_bsr", {1.25, 1.2649, 2.0}, 2.0004, 1.0);
    bsr.throughput_measured = true;
    bsr.tput = 0.4375;
    // Follows from the figure above it: one lane in 0.4375 cycles is 1 / 0.4375 = 2.2857 lanes per
    // cycle.
    bsr.lanes_per_cycle = 2.2857;
    bsr.cycles_ci = Interval{1.9996, 2.0011};
    bsr.net_ci = Interval{0.999, 1.0004};
    bsr.cycles_rounds = {2.00041, 1.99962};
    bsr.net_rounds = {1.0, 0.99987};
    bsr.tput_rounds = {0.4375};
    bsr.array_measured = true;
    bsr.array = 1.5625;
    bsr.array_ci = Interval{1.5, 1.6001};
    bsr.array_rounds = {1.5, 1.625};
    record.rows = {bsr, stats_of("sse_insext_pbsrd", with_implied(feature::sse41), "SSE4.1")};
    return record;
}

// Compares whole JSON objects and not single keys, so a key that is added, dropped or renamed
// fails here until the expectation follows it. A change to the record's format has to be made in
// this test as well.
TEST(Record, JsonParsesBackWithEveryField) {
    const nlohmann::json j = nlohmann::json::parse(format_stats(full_record(), OutputFormat::json));
    EXPECT_EQ(j["schema"], record_schema);
    EXPECT_EQ(j["tool"], (nlohmann::json{{"name", "bsr_latency_stats"}, {"version", tool_version()}}));
    EXPECT_EQ(j["machine"], (nlohmann::json{{"vendor", "AuthenticAMD"},
                                            {"brand", "AMD EPYC 9555 64-Core Processor"},
                                            {"microarchitecture", "Zen 5"},
                                            {"family", 26},
                                            {"model", 2},
                                            {"stepping", 1},
                                            {"microcode", "0xb002116"},
                                            {"hypervisor", true},
                                            {"logical_processors", 2},
                                            {"os", "Linux 6.1.0-28-amd64"},
                                            {"compiler", "GCC 12.2.0"},
                                            {"extensions", {"sse2", "sse3", "ssse3", "lzcnt"}}}));
    // repeat is what was asked for and rounds what was done before the interruption, hence 201
    // beside 57. Keys that full_record() does not set are still written: the clock after wide code
    // as null, the lists empty, the confidence as 0.95.
    EXPECT_EQ(j["run"], (nlohmann::json{{"date", "2026-12-13T20:30:44Z"},
                                        {"repeat", 201},
                                        {"measure", "both"},
                                        {"cpu", 1},
                                        {"pinned", true},
                                        {"priority_raised", false},
                                        {"tsc_ghz", 2.1},
                                        {"interrupted", true},
                                        {"rounds", 57},
                                        {"clock_disagreement", 0.0251},
                                        {"clock_disagreement_after_wide", nullptr},
                                        {"not_whole", nlohmann::json::array()},
                                        {"effects", nlohmann::json::array()},
                                        {"round_disagreement", nlohmann::json::array()},
                                        {"confidence", 0.95}}));
    // Each row keeps the digest of its code, where this build takes one.
    nlohmann::json rows = j["rows"];
    // The digest of a row's code depends on the build, so it cannot stand in the literals below.
    // It is compared with what this build computes, a missing key and a missing digest both
    // counting as "", and then taken out. The rows here are a copy: j itself stays whole, which
    // the digest check at the end of the test needs.
    for (nlohmann::json& row : rows) {
        const Row* known = known_row(row["row"].get<std::string>());
        // An assertion that ends the test, because the next line dereferences the pointer.
        ASSERT_NE(known, nullptr);
        EXPECT_EQ(row.value("code", ""), row_code_digest(*known).value_or("")) << row["row"];
        row.erase("code");
    }
    // The figures the reports print and their rounds as measured, so that a
    // report of the record prints what the run printed; the ticks to three
    // decimals. An interval where the rounds gave one, null where not.
    EXPECT_EQ(rows[0], (nlohmann::json{{"row", "gpr_bsr"},
                                            {"origin", "hand-written"},
                                            {"requires", nlohmann::json::array()},
                                            {"lane_bits", 32},
                                            {"register_bits", 32},
                                            {"method", "bsr"},
                                            {"zero_undefined", true},
                                            {"min", 1.25},
                                            {"median", 1.265},
                                            {"max", 2.0},
                                            {"cycles", 2.0004},
                                            {"cycles_ci", {1.9996, 2.0011}},
                                            {"net", 1.0},
                                            {"net_ci", {0.999, 1.0004}},
                                            {"tput", 0.4375},
                                            {"tput_ci", nullptr},
                                            {"lanes_per_cycle", 2.2857},
                                            {"array", 1.5625},
                                            {"array_ci", {1.5, 1.6001}},
                                            {"needs", nullptr},
                                            {"clock_ratio", nullptr},
                                            {"proved", nullptr},
                                            {"rounds", {{"cycles", {2.00041, 1.99962}},
                                                        {"net", {1.0, 0.99987}},
                                                        {"tput", {0.4375}},
                                                        {"array", {1.5, 1.625}}}}}));
    // A row that was not measured keeps all its keys: the figures are null and the lists of rounds
    // empty, so a reader need not tell a missing key from a missing figure. "needs" names what the
    // processor lacks, while "requires" lists SSE4.1 together with the extensions it implies.
    EXPECT_EQ(rows[1], (nlohmann::json{{"row", "sse_insext_pbsrd"},
                                            {"origin", "hand-written"},
                                            {"requires", {"sse2", "sse3", "ssse3", "sse4.1"}},
                                            {"lane_bits", 32},
                                            {"register_bits", 128},
                                            {"method", "insext_pbsrd"},
                                            {"zero_undefined", true},
                                            {"min", nullptr},
                                            {"median", nullptr},
                                            {"max", nullptr},
                                            {"cycles", nullptr},
                                            {"cycles_ci", nullptr},
                                            {"net", nullptr},
                                            {"net_ci", nullptr},
                                            {"tput", nullptr},
                                            {"tput_ci", nullptr},
                                            {"lanes_per_cycle", nullptr},
                                            {"array", nullptr},
                                            {"array_ci", nullptr},
                                            {"needs", "SSE4.1"},
                                            {"clock_ratio", nullptr},
                                            {"proved", nullptr},
                                            {"rounds", {{"cycles", nlohmann::json::array()},
                                                        {"net", nlohmann::json::array()},
                                                        {"tput", nlohmann::json::array()},
                                                        {"array", nlohmann::json::array()}}}}));
    // What the record covers and its caveats: every width and level, none.
    EXPECT_EQ(j["coverage"], (nlohmann::json{{"lane_widths", nlohmann::json::array()},
                                             {"levels", nlohmann::json::array()},
                                             {"rows", "every"},
                                             {"method", "full"}}));
    EXPECT_EQ(j["caveats"], nlohmann::json::array());
    // schema, tool, machine, run, coverage, caveats, rows and the digest of the rest.
    EXPECT_EQ(j.size(), 8u);
    // j already holds its digest here, and computing it again gives the same value, so the
    // digest's own key does not count towards it. Any change made to j before this line would
    // break the match.
    EXPECT_EQ(j["digest"], record_digest(j));
}

// A record that agrees with itself: a headline figure edited without its
// rounds is refused, naming it; any edit of a record's content, which no
// figure of its own gives away (an exactness record's wrong counts), is
// said ("changed after it was written"), and refused where asked to be
// strict.
TEST(Record, EditsAfterTheWritingShowAndFiguresMustBeWhatTheirRoundsGive) {
    // Equal rounds make the expected figures plain: 21 rounds of 4.0 have the median 4.0 and the
    // interval from 4.0 to 4.0. run.rounds is set to 21 to agree with the lists.
    StatsRecord record = full_record();
    record.run.rounds = 21;
    RowStats& bsr = record.rows[0];
    bsr.cycles_rounds.assign(21, 4.0);
    bsr.net_rounds.assign(21, 3.0);
    bsr.tput_rounds.assign(21, 0.4375);
    bsr.array_rounds.assign(21, 1.5625);
    bsr.cycles = 4.0;
    bsr.net = 3.0;
    bsr.cycles_ci = bsr.net_ci = std::nullopt;
    bsr.cycles_ci = Interval{4.0, 4.0};
    bsr.net_ci = Interval{3.0, 3.0};
    bsr.tput_ci = Interval{0.4375, 0.4375};
    bsr.array_ci = Interval{1.5625, 1.5625};
    std::string problem;
    const std::string text = format_stats(record, OutputFormat::json);
    // The control: unedited, the record is accepted and not called changed, so what the edits
    // below bring about is due to them alone.
    ASSERT_TRUE(parse_stats_record(text, &problem)) << problem;
    EXPECT_EQ(parse_stats_record(text, &problem)->changed, "");

    // Each edit starts from a fresh parse of the same text, so that one cannot hide another. Here
    // the figure and its interval are moved together and agree with one another; the rounds, still
    // 3.0, give them away. The digest no longer matches either, but a figure at odds with its
    // rounds is refused outright. Messages count rows from 1.
    nlohmann::json edited = nlohmann::json::parse(text);
    edited["rows"][0]["net"] = 2.0;
    edited["rows"][0]["net_ci"] = {2.0, 2.0};
    EXPECT_FALSE(parse_stats_record(edited.dump(), &problem));
    EXPECT_EQ(problem, "row 1 net is not the median of its rounds");

    // The figure is left at 4.0, which lies within 3.5 to 4.5, yet the record is refused: the
    // interval is worked out again from the rounds, and containing the figure is not enough.
    nlohmann::json wrong_interval = nlohmann::json::parse(text);
    wrong_interval["rows"][0]["cycles_ci"] = {3.5, 4.5};
    EXPECT_FALSE(parse_stats_record(wrong_interval.dump(), &problem));
    EXPECT_EQ(problem, "row 1 cycles_ci is not the interval of its rounds");

    // No round bears on the brand, so only the digest can show this edit. The record is still
    // read, with the change told in its changed field.
    nlohmann::json renamed = nlohmann::json::parse(text);
    renamed["machine"]["brand"] = "A faster processor";
    const auto read = parse_stats_record(renamed.dump(), &problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->changed, "changed after it was written (its content does not match its digest)");
    // Taking the digest out does not make an edited record pass for an unedited one: its absence
    // is reported too, in words of its own.
    nlohmann::json without = nlohmann::json::parse(text);
    without.erase("digest");
    EXPECT_EQ(parse_stats_record(without.dump(), &problem)->changed,
              "changed after it was written (its digest is gone)");

    // The same edited record from a file: accepted by default, refused when the last argument asks
    // for strictness. The file is closed before it is loaded because the text may still sit in the
    // stream's buffer. The two checks are EXPECT and not ASSERT, so that a failure still reaches
    // the removal of the file.
    const std::string path = testing::TempDir() + "edited_record.json";
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(renamed.dump().c_str(), file);
    std::fclose(file);
    EXPECT_TRUE(load_record_or_say("bsr_test", path, parse_stats_record));
    EXPECT_FALSE(load_record_or_say("bsr_test", path, parse_stats_record, true));
    std::remove(path.c_str());
}

// What the tool writes, --compare and the atlas read back whole.
TEST(Record, ReadBackAsWritten) {
    std::string problem;
    const auto file = parse_stats_record(format_stats(full_record(), OutputFormat::json), &problem);
    ASSERT_TRUE(file) << problem;
    EXPECT_EQ(file->machine.brand, "AMD EPYC 9555 64-Core Processor");
    // The JSON holds the extensions as a list of names; they have to come back as the same set of
    // feature bits.
    EXPECT_EQ(file->machine.runs, feature::sse2 | feature::sse3 | feature::ssse3 | feature::lzcnt);
    EXPECT_EQ(file->run.date, "2026-12-13T20:30:44Z");
    EXPECT_EQ(file->run.repeat, 201u);
    EXPECT_EQ(file->run.clock_disagreement, 0.0251);
    // The JSON has no key for this, so the answer must come from what was read back.
    EXPECT_TRUE(file->run.shared());
    ASSERT_EQ(file->rows.size(), 2u);
    const RowStats& bsr = file->rows[0];
    EXPECT_EQ(bsr.name, "gpr_bsr");
    EXPECT_TRUE(bsr.measured);
    EXPECT_EQ(bsr.cycles, 2.0004);
    EXPECT_EQ(bsr.cycles_ci->hi, 2.0011);
    EXPECT_FALSE(bsr.tput_ci);
    EXPECT_EQ(bsr.cycles_rounds, (std::vector<double>{2.00041, 1.99962}));
    EXPECT_EQ(bsr.net_rounds, (std::vector<double>{1.0, 0.99987}));
    const RowStats& insext = file->rows[1];
    // Being measured has no key of its own either. The row written with null figures must read
    // back as not measured, with "needs" returned as the missing extension and "requires" as the
    // full set of features.
    EXPECT_FALSE(insext.measured);
    EXPECT_EQ(insext.missing, "SSE4.1");
    EXPECT_EQ(insext.requirement, with_implied(feature::sse41));
    EXPECT_EQ(insext.method, "insext_pbsrd");
    EXPECT_TRUE(insext.zero_undefined);
}

// A report drawn from the record prints what the run printed, to the last
// digit: a figure whose rounds lie a hair below where the printed digit
// turns (10.375) reads back as measured, rounds, median and interval
// alike, where rounds kept to four decimals printed it one unit off.
TEST(Record, FiguresReadBackAsMeasured) {
    // The 21 rounds run from 10.37496 to 10.374962 in steps of 0.0000001, so their median is the
    // eleventh, 10.374961, just under 10.375. The figures and intervals are computed from these
    // rounds, as the parser demands, and the throughput and array figures are switched off with
    // their rounds cleared.
    StatsRecord record = full_record();
    record.run.rounds = 21;
    record.run.interrupted = false;
    RowStats& bsr = record.rows[0];
    std::vector<double> rounds;
    for (int i = 0; i < 21; ++i) rounds.push_back(10.37496 + 0.0000001 * i);
    bsr.cycles_rounds = bsr.net_rounds = rounds;
    bsr.cycles = bsr.net = summarize(rounds).median;
    bsr.cycles_ci = bsr.net_ci = run_interval(rounds);
    bsr.throughput_measured = bsr.array_measured = false;
    bsr.tput_rounds.clear();
    bsr.array_rounds.clear();
    std::string problem;
    const auto read = parse_stats_record(format_stats(record, OutputFormat::json), &problem);
    ASSERT_TRUE(read) << problem;
    const RowStats& back = read->rows[0];
    // Compared for equality with no tolerance: the rounds must be written with enough digits to
    // give back the same doubles.
    EXPECT_EQ(back.cycles_rounds, rounds);
    EXPECT_EQ(back.cycles, bsr.cycles);
    ASSERT_TRUE(back.cycles_ci);
    EXPECT_EQ(back.cycles_ci->lo, bsr.cycles_ci->lo);
    EXPECT_EQ(back.cycles_ci->hi, bsr.cycles_ci->hi);
    EXPECT_EQ(with_interval(back.net, back.net_ci), with_interval(bsr.net, bsr.net_ci));
    // Four decimals would have printed 10.38 where the run printed 10.37.
    EXPECT_EQ(with_interval(bsr.net, bsr.net_ci).substr(0, 5), "10.37");
    // The counterexample: to four decimals all 21 rounds become 10.375, whose two-decimal text
    // differs from that of 10.374961. Without this check the test could go on passing with rounds
    // that no longer lie near the turning digit.
    std::vector<double> four;
    for (double r : rounds) four.push_back(std::round(r * 1e4) / 1e4);
    EXPECT_NE(formatted("%.2f", summarize(four).median), formatted("%.2f", bsr.net));
}

// A dispatcher's row: the row it calls and its cost per call on each
// short array read back as written, each cost held to its rounds; the
// table shows them under the rows, against the row it calls.
TEST(Record, ADispatchersCallsAndCostPerCallReadBack) {
    // Starts from full_record(), whose run.rounds is 57, which is why the lists of rounds below
    // hold 57 values: that lets the costs be checked against them.
    StatsRecord record = full_record();  // of 57 rounds
    RowStats dispatcher = stats_of("dispatch_pbsrd");
    dispatcher.calls = "gpr_bsr";
    dispatcher.capped_at = "AVX2";  // run under BSR_MAX_LEVEL
    dispatcher.array_measured = true;
    dispatcher.array = 1.5625;
    dispatcher.array_rounds.assign(57, 1.5625);
    dispatcher.array_ci = Interval{1.5625, 1.5625};
    // Half a cycle an element gives 8, 128 and 2048 cycles, numbers a double holds exactly, so the
    // comparisons below can be exact.
    for (std::size_t elements : {16U, 256U, 4096U}) {
        const double cycles = static_cast<double>(elements) / 2;
        dispatcher.per_call.push_back({elements, cycles, Interval{cycles, cycles}, std::vector<double>(57, cycles)});
    }
    // push_back() stores a copy, so the dispatcher has to be complete by now. It becomes the third
    // row, rows[2] in the JSON and "row 3" in the message below.
    record.rows.push_back(dispatcher);
    std::string problem;
    const std::string text = format_stats(record, OutputFormat::json);
    const auto file = parse_stats_record(text, &problem);
    ASSERT_TRUE(file) << problem;
    const RowStats& read = file->rows.back();
    EXPECT_EQ(read.calls, "gpr_bsr");
    EXPECT_EQ(read.capped_at, "AVX2");
    EXPECT_TRUE(read.dispatcher());
    ASSERT_EQ(read.per_call.size(), 3u);
    EXPECT_EQ(read.per_call[2].elements, 4096u);
    EXPECT_EQ(read.per_call[2].cycles, 2048.0);
    EXPECT_EQ(read.per_call[2].rounds, std::vector<double>(57, 2048.0));

    // The cost and its interval are moved together again, so that the rounds, still 8.0, are what
    // refuses them. The message finds the entry by its number of elements, 16, and not by its
    // place in the list.
    nlohmann::json edited = nlohmann::json::parse(text);
    edited["rows"][2]["per_call"][0]["cycles"] = 7.0;
    edited["rows"][2]["per_call"][0]["cycles_ci"] = {7.0, 7.0};
    EXPECT_FALSE(parse_stats_record(edited.dump(), &problem));
    EXPECT_EQ(problem, "row 3 per_call 16 cycles is not the median of its rounds");

    // The table is drawn from the record read back, not from the one built above, so it also shows
    // that the called row, the cap and the costs per call survived the JSON.
    const std::string table = format_stats(*file, OutputFormat::table);
    EXPECT_NE(table.find("the row it calls on this machine, with BSR_MAX_LEVEL set (at AVX2):"), std::string::npos)
        << table;
    // The dispatcher and gpr_bsr have the same array figure, 1.5625, printed as 1.56; set against
    // one another they give 1.00. Equal rounds make the spread ±0.00.
    EXPECT_NE(table.find("dispatch_pbsrd  gpr_bsr  1.56 ±0.00  1.00       -"), std::string::npos) << table;
    EXPECT_NE(table.find(" 8.00 ±0.00  128.00 ±0.00  2048.00 ±0.00\n"), std::string::npos) << table;
}

// What moved the figures reads back: the chains off a whole number, the
// clock after AVX-512 code, a withheld net~ and a row's clock_ratio.
TEST(Record, WhatMovedTheFiguresReadsBack) {
    // Fills in what full_record() leaves empty: the chains off a whole number, the effects, a
    // withheld net~ and a clock ratio.
    StatsRecord record = full_record();
    // A clock chain is told from a baseline by its field, whatever its name.
    record.run.not_whole = {{"sse_nothing", 1.67}, {"the ADD chain", 1.06, true}};
    record.run.clock_disagreement_after_wide = 0.048;
    record.run.effects = {effect_not_whole, effect_clock_after_wide};
    // A withheld net~ is NaN with its reason beside it, and its interval and rounds go as well, so
    // that none of them remains to contradict it.
    record.rows[0].net = std::nan("");
    record.rows[0].net_ci.reset();
    record.rows[0].net_rounds.clear();
    record.rows[0].net_withheld = "sse_nothing reads 1.67 cycles, 17% from a whole number";
    record.rows[0].clock_ratio = 1.06;
    record.rows[0].clock_ratio_ci = Interval{1.055, 1.065};
    std::string problem;
    const auto file = parse_stats_record(format_stats(record, OutputFormat::json), &problem);
    ASSERT_TRUE(file) << problem;
    ASSERT_EQ(file->run.not_whole.size(), 2u);
    EXPECT_EQ(file->run.not_whole[0].chain, "sse_nothing");
    EXPECT_EQ(file->run.not_whole[0].cycles, 1.67);
    EXPECT_FALSE(file->run.not_whole[0].clock);
    EXPECT_TRUE(file->run.not_whole[1].clock);
    const std::vector<std::string> warnings = run_warnings(*file);
    // Ends the test if there are fewer than two, since the lines below index the list. The first
    // warning is about the baseline, the second about the clock chain, which must not be called a
    // baseline.
    ASSERT_GE(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("the net~ of the rows it is the baseline of is not given"), std::string::npos);
    EXPECT_EQ(warnings[1].find("baseline"), std::string::npos) << warnings[1];
    EXPECT_EQ(file->run.clock_disagreement_after_wide, 0.048);
    EXPECT_EQ(file->run.effects, record.run.effects);
    // JSON has no NaN, so the figure is written as null and has to become NaN again. isnan() is
    // needed because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(file->rows[0].net));
    EXPECT_EQ(file->rows[0].net_withheld, record.rows[0].net_withheld);
    EXPECT_EQ(file->rows[0].clock_ratio, 1.06);
    ASSERT_TRUE(file->rows[0].clock_ratio_ci);
    EXPECT_EQ(file->rows[0].clock_ratio_ci->lo, 1.055);
    // The warning is looked for in the whole list, so its place among the others is free to
    // change. A ratio of 1.06 is worded as 6% slower.
    EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                           [](const std::string& w) { return w.find("runs the core 6% slower") != std::string::npos; }),
              warnings.end());
}

}  // namespace
