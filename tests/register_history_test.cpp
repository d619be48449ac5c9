// No figure depends on what ran before: every routine that the tools time
// or check reads only the registers it writes first, what its convention
// gives it and the baselines' addend (each decoded with Zydis, every path
// followed); and the tools clear every vector register by the zero idiom
// before each timed call, so that even that addend has no history.
#include <gtest/gtest.h>

#include <Zydis/Zydis.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/measuring/measure.h"
#include "driver/measuring/timing.h"
#include "driver/registry/run_table.h"
#include "kernels/clear_vectors.h"
#include "kernels/clock_chains.h"
#include "processor_support.h"
#include "register_history.h"
#include "stdout_capture.h"
#include "this_image.h"

extern "C" {
std::uint32_t reads_unwritten_xmm();
std::uint32_t records_vector_registers();
std::uint32_t records_vector_registers_avx512();
void fill_vector_registers();
void fill_vector_registers_avx512();
extern unsigned char recorded_xmm[16 * 16];
extern unsigned char recorded_zmm[32 * 64];
}

namespace register_history_test {

std::uint64_t address_of(const void* entry) { return reinterpret_cast<std::uintptr_t>(entry); }
template <typename F>
std::uint64_t address_of(F* entry) {
    return address_of(reinterpret_cast<const void*>(entry));
}

// The registers the routine at `entry` reads before writing them, beyond
// what its convention gives it, as "zmm7 (by movdqa xmm1, xmm7)".
std::vector<std::string> unwritten_reads(std::uint64_t entry, bool (*allowed)(const ReadBeforeWritten&)) {
    std::vector<std::string> problems;
    std::vector<std::string> found;
    for (const ReadBeforeWritten& read : read_before_written(this_image(), entry, &problems)) {
        if (given_by_the_convention(read.reg) || allowed(read)) continue;
        found.push_back(register_name(read.reg) + " (by " + read.by.text + ")");
    }
    for (const std::string& problem : problems) found.push_back(problem);
    return found;
}

bool nothing_else(const ReadBeforeWritten&) { return false; }

// A step that writes T lane by lane reads, at its first insert, the lanes
// of T the call found: the register an insert then writes.
bool merged_into(const ReadBeforeWritten& read) {
    return read.by.mnemonic.starts_with("pinsr") && read.by.writes.count(read.reg) != 0;
}

// The entries of a row that the tools time or check.
std::vector<std::pair<std::string, std::uint64_t>> entries_of(const Row& row) {
    std::vector<std::pair<std::string, std::uint64_t>> entries;
    const std::string name = row.name;
    if (row.kernel != nullptr) entries.emplace_back(name, address_of(row.kernel));
    if (row.throughput != nullptr) entries.emplace_back(name + "_throughput", address_of(row.throughput));
    if (row.step_once != nullptr && row.code == nullptr) entries.emplace_back("step_once_" + name, address_of(row.step_once));
    if (row.scanner() != nullptr) entries.emplace_back("scan_" + name, address_of(row.scanner()));
    // A compiler's loop is its own function; the tools' wrapper around it
    // only passes its arguments on.
    if (row.code != nullptr) {
        entries.emplace_back(name + " (the loop)", address_of(row.code));
    } else if (row.array != nullptr) {
        entries.emplace_back(name + "_array", address_of(row.array));
    }
    return entries;
}

// A baseline reads one register that the call finds, its addend (T, or S
// in the general registers), which its fixed byte stream leaves as it is.
std::vector<std::string> reads_of_a_baseline(std::uint64_t entry) {
    std::vector<std::string> found = unwritten_reads(entry, nothing_else);
    if (found.size() == 1 && found[0].find("add") != std::string::npos) found.clear();
    return found;
}

TEST(RegisterHistory, EveryRowsRoutinesReadOnlyWhatTheyWriteOrAreGiven) {
    std::vector<const Row*> rows;
    for (const Row& row : every_row()) rows.push_back(&row);
    for (const Row& canary : canary_rows()) rows.push_back(&canary);
    std::size_t routines = 0;
    for (const Row* row : rows) {
        for (const auto& [name, entry] : entries_of(*row)) {
            SCOPED_TRACE(name);
            ++routines;
            if (row->baseline) {
                EXPECT_EQ(reads_of_a_baseline(entry), std::vector<std::string>{});
            } else {
                EXPECT_EQ(unwritten_reads(entry, row->merges_into_t ? merged_into : nothing_else),
                          std::vector<std::string>{});
            }
        }
    }
    EXPECT_GT(routines, 500U);
}

TEST(RegisterHistory, TheClockChainsAndTheClearReadNothingTheyDoNotWrite) {
    for (const auto& [name, entry] :
         std::vector<std::pair<const char*, std::uint64_t>>{{"clock_chain_add", address_of(clock_chain_add)},
                                                            {"clock_chain_imul", address_of(clock_chain_imul)},
                                                            {"clear_sse", address_of(clear_vector_registers_sse)},
                                                            {"clear_avx", address_of(clear_vector_registers_avx)},
                                                            {"clear_avx512", address_of(clear_vector_registers_avx512)}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(unwritten_reads(entry, nothing_else), std::vector<std::string>{});
    }
}

// The check sees a read of a register that the routine never wrote.
TEST(RegisterHistory, AKernelThatReadsAnUnwrittenRegisterIsCaught) {
    EXPECT_EQ(unwritten_reads(address_of(reads_unwritten_xmm), nothing_else),
              std::vector<std::string>{"zmm7 (by movdqa xmm1, xmm7)"});
}

bool all_zero(const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// Every timed call, and bsr_latency's untimed one before its timed one,
// finds every vector register zero, whatever was in them before.
TEST(RegisterHistory, EveryTimedCallFindsTheVectorRegistersClearedByTheIdiom) {
    const bool avx512 = this_processor_runs(feature::avx512f);
    const kernel_fn recorder = avx512 ? records_vector_registers_avx512 : records_vector_registers;
    unsigned char* recorded = avx512 ? recorded_zmm : recorded_xmm;
    const std::size_t size = avx512 ? sizeof recorded_zmm : sizeof recorded_xmm;
    const Row row{.name = "sse_recorder", .computes = "", .bank = bank_of(128, Encoding::legacy), .lane_bits = 32,
                  .needs = feature::sse2, .lanes = 4, .width = 4, .kernel = recorder};
    const std::vector<TimedKernel> plan{{&row, Figure::latency}};
    const auto fill = avx512 ? fill_vector_registers_avx512 : fill_vector_registers;

    fill();
    (void)recorder();
    ASSERT_FALSE(all_zero(recorded, size)) << "the registers were filled";
    fill();
    (void)time_rounds(plan, 2, {});
    EXPECT_TRUE(all_zero(recorded, size)) << "the stats tool's timed calls";
    std::memset(recorded, 0xA5, size);
    fill();
    (void)time_one_call_fenced(recorder);
    EXPECT_TRUE(all_zero(recorded, size)) << "a fenced call";
    std::memset(recorded, 0xA5, size);
    fill();
    {
        const StdoutCapture row_printed;
        measure_kernel("sse_recorder", recorder);
    }
    EXPECT_TRUE(all_zero(recorded, size)) << "bsr_latency's timed call, after its untimed one";
}

}  // namespace register_history_test
