#include "run_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr std::size_t specified_rows = 15;

// The needs column of rows.def.
namespace needs_of_rows {
constexpr Features BASE = 0, SSE2 = feature::sse2, SSSE3 = feature::ssse3,
                   SSE41 = feature::sse41, LZCNT = feature::lzcnt, AVX2 = feature::avx2,
                   AVX512F = feature::avx512f, AVX512CD = feature::avx512cd,
                   AVX512VL = feature::avx512vl;
}  // namespace needs_of_rows

// Per bank: the 32-bit lanes of a register, and the inputs one iteration
// of its scanner takes (eight scalar copies; two vector copies).
struct BankShape {
    unsigned width, scan_inputs;
};
constexpr BankShape bank_gpr{1, 8}, bank_xmm{4, 8}, bank_exmm{4, 8}, bank_ymm{8, 16},
    bank_eymm{8, 16}, bank_zmm{16, 32};

#define BSR_SCAN_ENTRY_SCAN(name) scan_##name
#define BSR_SCAN_ENTRY_NO_SCAN(name) nullptr
#define CONSTANT(...)
#define ROW(name, bank, needs, lanes, start, step, consts, shape, chains, scan, text)        \
    Row{#name,                                                                               \
        text,                                                                                \
        Bank::bank,                                                                          \
        [] { using namespace needs_of_rows; return Features{needs}; }(),                     \
        lanes,                                                                               \
        bank_##bank.width,                                                                   \
        name,                                                                                \
        name##_throughput,                                                                   \
        chains,                                                                              \
        step_once_##name,                                                                    \
        BSR_SCAN_ENTRY_##scan(name),                                                         \
        bank_##bank.scan_inputs},
constexpr Row hand_written[] = {
#include "rows.def"
};
#undef ROW
#undef CONSTANT
#undef BSR_SCAN_ENTRY_NO_SCAN
#undef BSR_SCAN_ENTRY_SCAN

std::vector<Row>& compiled_rows() {
    static std::vector<Row> rows;
    return rows;
}

constexpr std::array domains{"gpr", "sse", "avx2", "avx512"};

std::size_t domain_rank(const Row& row) {
    const std::string domain = domain_of(row);
    return static_cast<std::size_t>(std::find(domains.begin(), domains.end(), domain) -
                                    domains.begin());
}

}  // namespace

std::string domain_of(const Row& row) {
    const char* underscore = std::strchr(row.name, '_');
    return underscore == nullptr ? row.name : std::string(row.name, underscore);
}

bool is_scalar_row(const Row& row) { return domain_of(row) == "gpr"; }

std::span<const Row> run_table() { return std::span(hand_written).first(specified_rows); }

std::span<const Row> every_row() {
    // Built once, on first use: every compiled row has registered itself
    // before main. Compiled rows follow their origin, then their domain,
    // then the order of their files.
    static const std::vector<Row> rows = [] {
        std::vector<Row> compiled = compiled_rows();
        std::stable_sort(compiled.begin(), compiled.end(), [](const Row& a, const Row& b) {
            if (a.origin != b.origin) return a.origin < b.origin;
            return domain_rank(a) < domain_rank(b);
        });
        std::vector<Row> all(std::begin(hand_written), std::end(hand_written));
        all.insert(all.end(), compiled.begin(), compiled.end());
        return all;
    }();
    return rows;
}

void register_compiled_row(const Row& row) { compiled_rows().push_back(row); }

const Row* find_row(std::span<const Row> table, const std::string& name) {
    for (const Row& row : table) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

std::optional<std::vector<const Row*>> select_rows(std::span<const Row> table,
                                                   const std::vector<std::string>& names,
                                                   bool whole_scans, std::string* error) {
    std::set<std::string> selected;
    for (const std::string& name : names) {
        const Row* row = find_row(table, name);
        if (row == nullptr) {
            *error = name + ": no such row";
            return std::nullopt;
        }
        if (whole_scans && row->scan == nullptr) {
            *error = name + ": its step does not compute a whole bit scan";
            return std::nullopt;
        }
        selected.insert(name);
    }
    std::vector<const Row*> rows;
    for (const Row& row : table) {
        if (whole_scans && row.scan == nullptr) continue;
        if (selected.empty() || selected.count(row.name) != 0) rows.push_back(&row);
    }
    return rows;
}

Features missing_for(const Row& row, const CpuFeatures& features) {
    return missing_features(features, row.needs);
}

bool can_run_row(const Row& row, const CpuFeatures& features) {
    return missing_for(row, features) == 0;
}

std::string unavailable_note(const std::string& missing) { return "(needs " + missing + ")"; }

const char* origin_text(Origin origin) {
    switch (origin) {
        case Origin::hand_written: return "hand-written";
        case Origin::bitscan_h: return "bitscan.h";
        case Origin::simd_library: return "SIMDe";
        case Origin::user: return "your file";
    }
    return "";
}

const Row* domain_baseline(std::span<const Row> table, const Row& row) {
    return find_row(table, domain_of(row) + "_nothing");
}
