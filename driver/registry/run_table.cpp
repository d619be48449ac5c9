#include "run_table.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "bank_table.h"
#include "kernels.h"
#include "row_names.h"

namespace {

constexpr std::size_t specified_rows = 15;

// The registers of one chain (shapes.def).
struct Shape {
    unsigned arity, uses_m, shared_t;
};
#define SHAPE(name, arity, uses_m, shared_t) constexpr Shape shape_##name{arity, uses_m, shared_t};
#include "shapes.def"
#undef SHAPE

// What a row's options (rows.def) set; none: what its bank and shape give.
struct Options {
    unsigned lanes_ = 0, chains_ = 0;
    constexpr Options lanes(unsigned n) const { return {n, chains_}; }
    constexpr Options chains(unsigned k) const { return {lanes_, k}; }
    constexpr Options zero_start() const { return *this; }
};
#define LANES(n) .lanes(n)
#define CHAINS(k) .chains(k)
#define ZERO_START .zero_start()

// The constants of a row: (a, b) counts 2, () none.
#define BSR_COUNT(...) BSR_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 3, 2, 1, 0)
#define BSR_COUNT_(a, b, c, n, ...) n

// As many chains as the bank holds beside the shared registers, as the
// throughput kernel takes them (asm_support.inc).
constexpr unsigned chains_of(const Bank& bank, const Shape& shape, unsigned constants,
                             const Options& options) {
    if (options.chains_ != 0) return options.chains_;
    return (bank.registers() - shape.uses_m - shape.shared_t - constants) / shape.arity;
}

// Every lane of the register, unless the step works on fewer.
constexpr unsigned lanes_of(const Bank& bank, unsigned lane_bits, const Options& options) {
    return options.lanes_ != 0 ? options.lanes_ : bank.bits / lane_bits;
}

// The scanners' copies of the step per iteration: eight in general
// registers, two in vector ones (scanner_macros.inc).
constexpr unsigned scan_inputs_of(const Bank& bank) { return bank.vector() ? 2 * bank.width() : 8; }

#define BSR_SCANNER_OF_32(name) scan_##name
#define BSR_SCANNER_OF_8(name) nullptr
#define BSR_SCANNER_OF_16(name) nullptr
#define BSR_SCANNER_OF_64(name) nullptr
#define BSR_SCAN_ENTRY_SCAN(name, lane_bits) BSR_SCANNER_OF_##lane_bits(name)
#define BSR_SCAN_ENTRY_NO_SCAN(name, lane_bits) nullptr
#define BSR_ARRAY_ENTRY_SCAN(name) name##_array
#define BSR_ARRAY_ENTRY_NO_SCAN(name) nullptr
#define CONSTANT(...)
#define ROW(name, bank, lane_bits, own_needs, step, consts, shape, scan, text, ...)                 \
    Row{#name,                                                                                      \
        text,                                                                                       \
        &bank_table::bank,                                                                          \
        lane_bits,                                                                                  \
        bank_table::bank.needs | [] { using namespace feature_token; return Features{own_needs}; }(), \
        lanes_of(bank_table::bank, lane_bits, Options{} __VA_ARGS__),                               \
        bank_table::bank.width(),                                                                   \
        name,                                                                                       \
        name##_throughput,                                                                          \
        chains_of(bank_table::bank, shape_##shape, BSR_COUNT consts, Options{} __VA_ARGS__),        \
        step_once_##name,                                                                           \
        BSR_SCAN_ENTRY_##scan(name, lane_bits),                                                     \
        scan_inputs_of(bank_table::bank),                                                           \
        BSR_ARRAY_ENTRY_##scan(name)},
constexpr Row hand_written[] = {
#include "rows.def"
};
#undef ROW
#undef CONSTANT
#undef BSR_ARRAY_ENTRY_NO_SCAN
#undef BSR_ARRAY_ENTRY_SCAN
#undef BSR_SCAN_ENTRY_NO_SCAN
#undef BSR_SCAN_ENTRY_SCAN

// The hand-written canaries: in every bank, the step of its encoding
// (canary_steps.def), and in banks whose encoding has one the step of
// wider lanes.
struct CanaryStep {
    Encoding encoding;
    unsigned lane_bits;  // 0: the bank's (32, a general bank's width)
    Features needs;
    unsigned constants;
};
constexpr CanaryStep canary_steps[] = {
#define WRITABLE_CONSTANT(name)
#define CANARY_STEP(encoding, own_needs, step, consts, shape)                                     \
    {bank_table::encoding, 0, [] { using namespace feature_token; return Features{own_needs}; }(), \
     BSR_COUNT consts},
#define WIDE_CANARY_STEP(encoding, lane_bits, own_needs, step, consts, shape)                             \
    {bank_table::encoding, lane_bits, [] { using namespace feature_token; return Features{own_needs}; }(), \
     BSR_COUNT consts},
#include "canary_steps.def"
#undef WIDE_CANARY_STEP
#undef CANARY_STEP
#undef WRITABLE_CONSTANT
};

constexpr const CanaryStep& canary_step_of(const Bank& bank, unsigned wide_lanes) {
    for (const CanaryStep& step : canary_steps) {
        if (step.encoding == bank.encoding && step.lane_bits == wide_lanes) return step;
    }
    throw "a bank without a canary step for its encoding (canary_steps.def)";
}

// A general bank's canary scans its register's width, a vector bank's
// 32-bit lanes.
constexpr unsigned canary_lane_bits(const Bank& bank) { return bank.vector() ? 32 : bank.bits; }

#define BSR_CANARY_ROW(bank, name, lane_bits, wide, scanner)                                     \
    Row{#name,                                                                                    \
        "a bit scan wrong only at canary_input, in the bank's own code",                          \
        &bank_table::bank,                                                                        \
        lane_bits,                                                                                \
        bank_table::bank.needs | canary_step_of(bank_table::bank, wide).needs,                    \
        lanes_of(bank_table::bank, lane_bits, Options{}),                                         \
        bank_table::bank.width(),                                                                 \
        nullptr,                                                                                  \
        nullptr,                                                                                  \
        0,                                                                                        \
        step_once_##name,                                                                         \
        scanner,                                                                                  \
        scan_inputs_of(bank_table::bank),                                                         \
        name##_array,                                                                             \
        MethodOrigin::canary},
// Where an encoding has a canary of wider lanes (canary_steps.def).
#define BSR_WIDE_CANARY_GPR(bank)
#define BSR_WIDE_CANARY_LEGACY(bank)                                  \
    BSR_CANARY_ROW(bank, canary_##bank##_64, 64, 64, nullptr)         \
    BSR_CANARY_ROW(bank, canary_##bank##_16, 16, 16, nullptr)         \
    BSR_CANARY_ROW(bank, canary_##bank##_8, 8, 8, nullptr)
#define BSR_WIDE_CANARY_VEX(bank) BSR_WIDE_CANARY_LEGACY(bank)
#define BSR_WIDE_CANARY_EVEX(bank) BSR_WIDE_CANARY_LEGACY(bank)

constexpr Row hand_written_canaries[] = {
#define BANK(name, domain, bits, encoding, ...)                                                  \
    BSR_CANARY_ROW(name, canary_##name, canary_lane_bits(bank_table::name), 0,                   \
                   canary_lane_bits(bank_table::name) == 32 ? scan_canary_##name : nullptr)     \
    BSR_WIDE_CANARY_##encoding(name)
#include "banks.def"
#undef BANK
};
#undef BSR_WIDE_CANARY_EVEX
#undef BSR_WIDE_CANARY_VEX
#undef BSR_WIDE_CANARY_LEGACY
#undef BSR_WIDE_CANARY_GPR
#undef BSR_CANARY_ROW

std::vector<Row>& compiled_rows() {
    static std::vector<Row> rows;
    return rows;
}

std::vector<Row>& compiled_canaries() {
    static std::vector<Row> rows;
    return rows;
}

}  // namespace

std::string domain_of(const Row& row) { return row.bank->domain; }

std::string_view domain_of_name(std::string_view row_name) {
    return row_name.substr(0, row_name.find('_'));
}

bool is_scalar(std::string_view row_name) { return domain_of_name(row_name).starts_with("gpr"); }

std::string method_of_name(std::string_view row_name) {
    const std::size_t underscore = row_name.find('_');
    std::string_view method = underscore == std::string_view::npos ? row_name : row_name.substr(underscore + 1);
    const auto strip = [&method](std::string_view suffix) {
        if (method.size() > suffix.size() && method.ends_with(suffix)) {
            method.remove_suffix(suffix.size());
            return true;
        }
        return false;
    };
    strip("_cpp");
    for (std::string_view level : {"_sse2", "_ssse3", "_sse41"}) {
        if (strip(level)) break;
    }
    return std::string(method);
}

const char* bitscan_function_of(std::string_view row_name) {
    for (const Row& row : every_row()) {
        if (row.function != nullptr && row_name == row.name) return row.function;
    }
    return nullptr;
}

std::span<const Row> run_table() { return std::span(hand_written).first(specified_rows); }

std::span<const Row> every_row() {
    // Built once, on first use: every compiled row has registered itself
    // before main. Compiled rows follow their origin, then the width of
    // their registers and of their lanes, then the order of their files.
    // Files register in an order that differs from one linker to another
    // (GNU ld runs constructors in link order, mingw's in reverse): each
    // lane width of bitscan.h's rows has a file of its own, so that their
    // order is the same on every platform.
    static const std::vector<Row> rows = [] {
        std::vector<Row> compiled = compiled_rows();
        std::stable_sort(compiled.begin(), compiled.end(), [](const Row& a, const Row& b) {
            if (a.origin != b.origin) return a.origin < b.origin;
            if (a.bank->bits != b.bank->bits) return a.bank->bits < b.bank->bits;
            return a.lane_bits < b.lane_bits;
        });
        std::vector<Row> all(std::begin(hand_written), std::end(hand_written));
        all.insert(all.end(), compiled.begin(), compiled.end());
        return all;
    }();
    return rows;
}

void register_compiled_row(const Row& row) {
    (row.origin == MethodOrigin::canary ? compiled_canaries() : compiled_rows()).push_back(row);
}

std::span<const Row> canary_rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> all(std::begin(hand_written_canaries), std::end(hand_written_canaries));
        all.insert(all.end(), compiled_canaries().begin(), compiled_canaries().end());
        return all;
    }();
    return rows;
}

std::optional<std::string> duplicate_names(std::span<const Row> table) {
    std::map<std::string_view, const Row*> seen;
    for (const Row& row : table) {
        const auto [found, added] = seen.emplace(row.name, &row);
        if (!added) {
            return std::string("two rows are named ") + row.name + ": " +
                   origin_text(found->second->origin) + ", and " + origin_text(row.origin);
        }
    }
    return std::nullopt;
}

std::optional<std::string> registry_problem() {
    std::vector<Row> all(every_row().begin(), every_row().end());
    all.insert(all.end(), canary_rows().begin(), canary_rows().end());
    return duplicate_names(all);
}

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
        if (whole_scans && !row->whole_scan()) {
            *error = name + ": its step does not compute a whole bit scan";
            return std::nullopt;
        }
        selected.insert(name);
    }
    std::vector<const Row*> rows;
    for (const Row& row : table) {
        if (whole_scans && !row.whole_scan()) continue;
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

const char* origin_text(MethodOrigin origin) {
    switch (origin) {
        case MethodOrigin::hand_written: return "hand-written";
        case MethodOrigin::bitscan_h: return "bitscan.h";
        case MethodOrigin::simd_library: return "SIMDe";
        case MethodOrigin::user: return "your file";
        case MethodOrigin::canary: return "canary";
        case MethodOrigin::compiler: return "compiler";
    }
    return "";
}

std::optional<MethodOrigin> origin_of_text(std::string_view text) {
    for (MethodOrigin origin : {MethodOrigin::hand_written, MethodOrigin::bitscan_h,
                                MethodOrigin::simd_library, MethodOrigin::user, MethodOrigin::canary,
                                MethodOrigin::compiler}) {
        if (text == origin_text(origin)) return origin;
    }
    return std::nullopt;
}

bool built_in_row_name(std::string_view name) {
    // Rows of the tools that some builds have and others lack.
    static constexpr std::string_view rows_a_build_may_lack[] = {"sse_simde_pbsrd"};
    for (std::string_view lacked : rows_a_build_may_lack) {
        if (name == lacked) return true;
    }
    // The loops of a compiler that a build did not find.
    if (name.starts_with("loop_clang_")) return true;
    for (const Row& row : every_row()) {
        if (row.origin != MethodOrigin::user && name == row.name) return true;
    }
    return false;
}

const Row* domain_baseline(std::span<const Row> table, const Row& row) {
    return find_row(table, domain_of(row) + "_nothing");
}
