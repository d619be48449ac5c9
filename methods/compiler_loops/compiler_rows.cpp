// The compiler's own loops (plain_loops.cpp) as rows: for each compiler and
// level the build compiled them with (compiler_loops.def, written by the
// build), a row per lane width, loop_<compiler>_<level>_<width>, and its
// canary. A row is its loop alone: no latency or throughput chain, since
// the compiler was given no step to chain; the array figure, the exactness
// check and what the loop became (--list) are what it has. The loops of
// the compilers and levels that a build may have and this one lacks
// (loop_levels.def) are known by their facts, so that its records read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bsr/lane_widths.h"
#include "driver/registry/bank.h"
#include "driver/registry/run_table.h"

#define COMPILER_LOOPS(compiler, level, march)                                                          \
    extern "C" {                                                                                         \
    extern const char loop_##compiler##_##level##_compiler[];                                            \
    void loop_##compiler##_##level##_pbsrb(const std::uint8_t*, std::uint8_t*, std::size_t);           \
    void loop_##compiler##_##level##_pbsrw(const std::uint16_t*, std::uint16_t*, std::size_t);         \
    void loop_##compiler##_##level##_pbsrd(const std::uint32_t*, std::uint32_t*, std::size_t);         \
    void loop_##compiler##_##level##_pbsrq(const std::uint64_t*, std::uint64_t*, std::size_t);         \
    void loop_##compiler##_##level##_canary_pbsrb(const std::uint8_t*, std::uint8_t*, std::size_t);    \
    void loop_##compiler##_##level##_canary_pbsrw(const std::uint16_t*, std::uint16_t*, std::size_t);  \
    void loop_##compiler##_##level##_canary_pbsrd(const std::uint32_t*, std::uint32_t*, std::size_t);  \
    void loop_##compiler##_##level##_canary_pbsrq(const std::uint64_t*, std::uint64_t*, std::size_t);  \
    }
#include "compiler_loops.def"
#undef COMPILER_LOOPS

namespace {

// The checker and the timing work on registers' worth of lanes: a loop's
// register is 16 bytes of its elements.
constexpr unsigned register_bytes = 16;

template <typename T>
using Loop = void (*)(const T*, T*, std::size_t);

template <typename T, Loop<T> loop>
void over_registers(const void* in, void* out, std::size_t count) {
    loop(static_cast<const T*>(in), static_cast<T*>(out), count * (register_bytes / sizeof(T)));
}

// One step as the tools' entries take it: t = f(x), x += t, lane by lane.
template <typename T, Loop<T> loop>
void step_once(std::uint32_t* xs, std::uint32_t* ts) {
    T x[register_bytes / sizeof(T)], t[register_bytes / sizeof(T)];
    std::memcpy(x, xs, sizeof x);
    loop(x, t, register_bytes / sizeof(T));
    for (std::size_t i = 0; i < register_bytes / sizeof(T); ++i) x[i] = static_cast<T>(x[i] + t[i]);
    std::memcpy(xs, x, sizeof x);
    std::memcpy(ts, t, sizeof t);
}

// A loop's row of lanes of `lane_bits`, with its facts; without code for
// the loop of a build that lacks it.
Row loop_row(const std::string& compiler, unsigned level, unsigned lane_bits, const char* computes,
             MethodOrigin origin) {
    const std::string name = "loop_" + compiler + "_v" + std::to_string(level) + "_" +
                             (origin == MethodOrigin::canary ? "canary_" : "") + lane_width_suffix(lane_bits);
    Row row{.name = kept_text(name),
            .computes = computes,
            .bank = bank_of(8 * register_bytes, Encoding::legacy),
            .lane_bits = lane_bits,
            .needs = x86_64_level_features(level),
            .lanes = 8 * register_bytes / lane_bits,
            .width = register_bytes / 4,
            .chains = 1,
            .origin = origin,
            .compiled = true,
            .loop = {kept_text(compiler), level},
            .scans = true};
    row.method = row.name;
    return row;
}

// The row of one width and its canary, loop_gcc_v3_pbsrd and
// loop_gcc_v3_canary_pbsrd, with the loop's code.
template <typename T, Loop<T> loop, Loop<T> canary>
void register_width(const std::string& compiler, unsigned level, const char* computes) {
    Row row = loop_row(compiler, level, 8 * sizeof(T), computes, MethodOrigin::compiler);
    Row checks_it = loop_row(compiler, level, 8 * sizeof(T), computes, MethodOrigin::canary);
    for (Row* r : {&row, &checks_it}) r->step_once = step_once<T, loop>;
    row.array = over_registers<T, loop>;
    row.code = reinterpret_cast<const void*>(loop);
    row.canary = checks_it.name;
    checks_it.step_once = step_once<T, canary>;
    checks_it.array = over_registers<T, canary>;
    checks_it.code = reinterpret_cast<const void*>(canary);
    register_compiled_row(row);
    register_compiled_row(checks_it);
}

// The level's number in loop_levels.def.
unsigned level_number(std::string_view name) {
#define LOOP_LEVEL(level, number, march) \
    if (name == #level) return number;
#define LOOP_COMPILER(compiler)
#include "loop_levels.def"
#undef LOOP_COMPILER
#undef LOOP_LEVEL
    return 0;
}

const struct Registrations {
    Registrations() {
        std::vector<std::string> built;
#define COMPILER_LOOPS(compiler, level, march)                                                           \
    {                                                                                                     \
        const unsigned number = level_number(#level);                                                     \
        const char* computes = kept_text(std::string(loop_##compiler##_##level##_compiler) + ", -O3 -march=" march); \
        register_width<std::uint8_t, loop_##compiler##_##level##_pbsrb,                                  \
                       loop_##compiler##_##level##_canary_pbsrb>(#compiler, number, computes);            \
        register_width<std::uint16_t, loop_##compiler##_##level##_pbsrw,                                 \
                       loop_##compiler##_##level##_canary_pbsrw>(#compiler, number, computes);            \
        register_width<std::uint32_t, loop_##compiler##_##level##_pbsrd,                                 \
                       loop_##compiler##_##level##_canary_pbsrd>(#compiler, number, computes);            \
        register_width<std::uint64_t, loop_##compiler##_##level##_pbsrq,                                 \
                       loop_##compiler##_##level##_canary_pbsrq>(#compiler, number, computes);            \
        built.push_back(#compiler "_" #level);                                                           \
    }
#include "compiler_loops.def"
#undef COMPILER_LOOPS
        // The loops that other builds make and this one does not.
        std::vector<std::string> compilers;
#define LOOP_LEVEL(level, number, march)
#define LOOP_COMPILER(compiler) compilers.push_back(#compiler);
#include "loop_levels.def"
#undef LOOP_COMPILER
#undef LOOP_LEVEL
        for (const std::string& compiler : compilers) {
#define LOOP_COMPILER(compiler)
#define LOOP_LEVEL(level, number, march)                                                                \
    if (std::find(built.begin(), built.end(), compiler + "_" #level) == built.end()) {                   \
        for (unsigned lane_bits : lane_widths) {                                                          \
            register_row_of_other_builds(                                                                 \
                loop_row(compiler, number, lane_bits, "the compiler's loop, in another build", MethodOrigin::compiler)); \
        }                                                                                                 \
    }
#include "loop_levels.def"
#undef LOOP_LEVEL
#undef LOOP_COMPILER
        }
    }
} registrations;

}  // namespace
