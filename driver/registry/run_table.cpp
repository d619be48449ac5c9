#include "run_table.h"

#include "code_digest.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "bank_table.h"
#include "kernels/kernels.h"
#include "row_names.h"

namespace {

constexpr std::size_t specified_rows = 15;

// The registers of one chain (shapes.def).
struct Shape {
    unsigned arity, uses_m, shared_t;
};
#define SHAPE(name, arity, uses_m, shared_t) constexpr Shape shape_##name{arity, uses_m, shared_t};
#include "kernels/shapes.def"
#undef SHAPE

// What a row's options (rows.def) set; none: what its bank and shape give.
struct Options {
    unsigned lanes = 0, chains = 0;
    bool baseline = false, zero_undefined = false, merges_into_t = false;
};
using Option = void (*)(Options&);
constexpr Options options_of(std::initializer_list<Option> set) {
    Options options;
    for (Option option : set) option(options);
    return options;
}
#define LANES(n) [](Options& o) { o.lanes = n; }
#define CHAINS(k) [](Options& o) { o.chains = k; }
#define ZERO_START [](Options&) {}
#define MERGES_INTO_T [](Options& o) { o.merges_into_t = true; }
#define BASELINE [](Options& o) { o.baseline = true; }
#define ZERO_UNDEFINED [](Options& o) { o.zero_undefined = true; }

// The constants of a row: (a, b) counts 2, () none.
#define BSR_COUNT(...) BSR_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 3, 2, 1, 0)
#define BSR_COUNT_(a, b, c, n, ...) n

// As many chains as the bank holds beside the shared registers, as the
// throughput kernel takes them (asm_support.inc).
constexpr unsigned chains_of(const Bank& bank, const Shape& shape, unsigned constants,
                             const Options& options) {
    if (options.chains != 0) return options.chains;
    return (bank.registers() - shape.uses_m - shape.shared_t - constants) / shape.arity;
}

// Every lane of the register, unless the step works on fewer.
constexpr unsigned lanes_of(const Bank& bank, unsigned lane_bits, const Options& options) {
    return options.lanes != 0 ? options.lanes : bank.bits / lane_bits;
}

// The inputs of a scanner's iteration: eight copies of the step in
// general registers, two of a register's lanes in vector ones
// (scanner_macros.inc).
constexpr unsigned scan_inputs_of(const Bank& bank, unsigned lane_bits) {
    return bank.vector() ? 2 * bank.bits / lane_bits : 8;
}

// A row's scanner in the slot of its lane width (kernels.h), null in the other.
#define BSR_SCANNER_32_OF_32(name) scan_##name
#define BSR_SCANNER_64_OF_64(name) scan_##name
#define BSR_SCANNER_32_OF_8(name) nullptr
#define BSR_SCANNER_32_OF_16(name) nullptr
#define BSR_SCANNER_32_OF_64(name) nullptr
#define BSR_SCANNER_64_OF_8(name) nullptr
#define BSR_SCANNER_64_OF_16(name) nullptr
#define BSR_SCANNER_64_OF_32(name) nullptr
#define BSR_SCAN_ENTRY_SCAN(slot, name, lane_bits) BSR_SCANNER_##slot##_OF_##lane_bits(name)
#define BSR_SCAN_ENTRY_NO_SCAN(slot, name, lane_bits) nullptr
#define BSR_ARRAY_ENTRY_SCAN(name) name##_array
#define BSR_ARRAY_ENTRY_NO_SCAN(name) nullptr
#define BSR_SCANS_SCAN true
#define BSR_SCANS_NO_SCAN false
#define CONSTANT(...)
#define ROW(name_, method_, bank_, lane_bits_, own_needs, step, consts, shape, scan_, text, ...)       \
    Row{.name = #name_,                                                                               \
        .computes = text,                                                                             \
        .bank = &bank_table::bank_,                                                                   \
        .lane_bits = lane_bits_,                                                                      \
        .needs = bank_table::bank_.needs | [] { using namespace feature_token; return Features{own_needs}; }(), \
        .lanes = lanes_of(bank_table::bank_, lane_bits_, options_of({__VA_ARGS__})),                  \
        .width = bank_table::bank_.width(),                                                           \
        .kernel = name_,                                                                              \
        .throughput = name_##_throughput,                                                             \
        .chains = chains_of(bank_table::bank_, shape_##shape, BSR_COUNT consts, options_of({__VA_ARGS__})), \
        .step_once = step_once_##name_,                                                               \
        .scan = BSR_SCAN_ENTRY_##scan_(32, name_, lane_bits_),                                        \
        .scan_64 = BSR_SCAN_ENTRY_##scan_(64, name_, lane_bits_),                                     \
        .scan_inputs = scan_inputs_of(bank_table::bank_, lane_bits_),                                 \
        .array = BSR_ARRAY_ENTRY_##scan_(name_),                                                      \
        .method = #method_,                                                                           \
        .baseline = options_of({__VA_ARGS__}).baseline,                                               \
        .merges_into_t = options_of({__VA_ARGS__}).merges_into_t,                                     \
        .zero_undefined = options_of({__VA_ARGS__}).zero_undefined,                                   \
        .scans = BSR_SCANS_##scan_},
constexpr Row hand_written[] = {
#include "kernels/rows.def"
};
#undef ROW
#undef CONSTANT
#undef BSR_SCANS_NO_SCAN
#undef BSR_SCANS_SCAN
#undef BSR_ARRAY_ENTRY_NO_SCAN
#undef BSR_ARRAY_ENTRY_SCAN
#undef BSR_SCAN_ENTRY_NO_SCAN
#undef BSR_SCAN_ENTRY_SCAN

// What each hand-written canary's step needs beyond its bank
// (canary_steps.def), by encoding and lane width.
struct CanaryStep {
    Encoding encoding;
    unsigned lane_bits;
    Features needs;
};
constexpr CanaryStep canary_steps[] = {
#define WRITABLE_CONSTANT(name)
#define CANARY_STEP(encoding, lane_bits, own_needs, step, consts, shape) \
    {bank_table::encoding, lane_bits, [] { using namespace feature_token; return Features{own_needs}; }()},
#include "kernels/canary_steps.def"
#undef CANARY_STEP
#undef WRITABLE_CONSTANT
};

Features canary_step_needs(const Bank& bank, unsigned lane_bits) {
    for (const CanaryStep& step : canary_steps) {
        if (step.encoding == bank.encoding && step.lane_bits == lane_bits) return step.needs;
    }
    return feature::unknown;  // canaries.S builds none without a step: never here
}

// The hand-written canaries, from the table that canaries.S makes of them.
std::vector<Row> hand_written_canary_rows() {
    std::vector<Row> rows;
    for (std::uint32_t i = 0; i < hand_written_canary_count; ++i) {
        const HandWrittenCanary& c = hand_written_canaries[i];
        const Bank& bank = *every_bank()[c.bank_index];
        rows.push_back(Row{.name = kept_text("canary_" + std::string(bank.name) + "_" + std::to_string(c.lane_bits)),
                           .computes = "a bit scan wrong only at canary_input, in the bank's own code",
                           .bank = &bank,
                           .lane_bits = c.lane_bits,
                           .needs = bank.needs | canary_step_needs(bank, c.lane_bits),
                           .lanes = bank.bits / c.lane_bits,
                           .width = bank.width(),
                           .step_once = c.step_once,
                           .scan = c.scan,
                           .scan_64 = c.scan_64,
                           .scan_inputs = scan_inputs_of(bank, c.lane_bits),
                           .array = c.array,
                           .origin = MethodOrigin::canary,
                           .scans = true});
        rows.back().method = rows.back().name;
    }
    return rows;
}

std::vector<Row>& compiled_rows() {
    static std::vector<Row> rows;
    return rows;
}

std::vector<Row>& compiled_canaries() {
    static std::vector<Row> rows;
    return rows;
}

std::vector<Row>& rows_of_other_builds() {
    static std::vector<Row> rows;
    return rows;
}

}  // namespace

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

void register_row_of_other_builds(const Row& row) { rows_of_other_builds().push_back(row); }

std::span<const Row> canary_rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> all = hand_written_canary_rows();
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

std::string lane_widths_text() {
    std::string text;
    for (std::size_t i = 0; i < std::size(lane_widths); ++i) {
        text += (i == 0 ? "" : i + 1 == std::size(lane_widths) ? " or " : ", ") + std::to_string(lane_widths[i]);
    }
    return text;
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
        case MethodOrigin::dispatcher: return "dispatch.h";
    }
    return "";
}

std::optional<MethodOrigin> origin_of_text(std::string_view text) {
    for (MethodOrigin origin : {MethodOrigin::hand_written, MethodOrigin::bitscan_h,
                                MethodOrigin::simd_library, MethodOrigin::user, MethodOrigin::canary,
                                MethodOrigin::compiler, MethodOrigin::dispatcher}) {
        if (text == origin_text(origin)) return origin;
    }
    return std::nullopt;
}

const Row* known_row(std::string_view name) {
    for (std::span<const Row> rows : {every_row(), std::span<const Row>(rows_of_other_builds())}) {
        for (const Row& row : rows) {
            if (row.origin != MethodOrigin::user && name == row.name) return &row;
        }
    }
    return nullptr;
}

RowFacts facts_of(const Row& row, std::string compiler) {
    RowFacts facts{.name = row.name,
                   .origin = row.origin,
                   .requirement = row.needs,
                   .lane_bits = row.lane_bits,
                   .register_bits = row.bank->bits,
                   .method = row.method != nullptr ? row.method : row.name,
                   .twin = row.twin != nullptr ? row.twin : "",
                   .function = row.function != nullptr ? row.function : "",
                   .loop = {row.loop.compiler != nullptr ? row.loop.compiler : "", row.loop.level},
                   .calls = row.calls != nullptr ? row.calls : "",
                   .capped_at = row.capped_at != nullptr ? row.capped_at : "",
                   .compiler = std::move(compiler),
                   .zero_undefined = row.zero_undefined,
                   .whole_scan = row.whole_scan(),
                   .code = row_code_digest(row).value_or("")};
    return facts;
}

const Row* domain_baseline(std::span<const Row> table, const Row& row) {
    for (const Row& candidate : table) {
        if (candidate.baseline && std::string_view(candidate.bank->domain) == row.bank->domain) {
            return &candidate;
        }
    }
    return nullptr;
}
