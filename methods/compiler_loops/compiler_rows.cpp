// The compiler's own loops (plain_loops.cpp) as rows: for each compiler and
// level the build compiled them with (compiler_loops.def, written by the
// build), a row per lane width, loop_<compiler>_<level>_<width>, and its
// canary. A row is its loop alone: no latency or throughput chain, since
// the compiler was given no step to chain; the array figure, the exactness
// check and what the loop became (--list) are what it has.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bank.h"
#include "run_table.h"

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

// The extensions of each level that -march names.
Features needs_of_level(const std::string& level) {
    if (level == "v2") return x86_64_level::v2;
    if (level == "v3") return x86_64_level::v3;
    if (level == "v4") return x86_64_level::v4;
    return x86_64_level::v1;
}

template <typename T, Loop<T> loop>
Row loop_row(const std::string& name, const char* computes, Features needs, MethodOrigin origin) {
    return Row{kept_text(name), computes, bank_of(8 * register_bytes, Encoding::legacy), 8 * sizeof(T), needs,
               register_bytes / sizeof(T), register_bytes / 4, nullptr, nullptr, 1, step_once<T, loop>,
               nullptr, 0, over_registers<T, loop>, origin, nullptr, true, reinterpret_cast<const void*>(loop)};
}

// The row of one width and its canary, loop_gcc_v3_pbsrd and
// loop_gcc_v3_canary_pbsrd: compiler_canary_name() joins them.
template <typename T, Loop<T> loop, Loop<T> canary>
void register_width(const std::string& prefix, const char* width, const char* computes, Features needs) {
    register_compiled_row(loop_row<T, loop>(prefix + width, computes, needs, MethodOrigin::compiler));
    register_compiled_row(
        loop_row<T, canary>(prefix + "canary_" + width, computes, needs, MethodOrigin::canary));
}

const struct Registrations {
    Registrations() {
#define COMPILER_LOOPS(compiler, level, march)                                                           \
    {                                                                                                     \
        const std::string prefix = "loop_" #compiler "_" #level "_";                                    \
        const char* computes = kept_text(std::string(loop_##compiler##_##level##_compiler) + ", -O3 -march=" march); \
        const Features needs = needs_of_level(#level);                                                    \
        register_width<std::uint8_t, loop_##compiler##_##level##_pbsrb,                                  \
                       loop_##compiler##_##level##_canary_pbsrb>(prefix, "pbsrb", computes, needs);       \
        register_width<std::uint16_t, loop_##compiler##_##level##_pbsrw,                                 \
                       loop_##compiler##_##level##_canary_pbsrw>(prefix, "pbsrw", computes, needs);       \
        register_width<std::uint32_t, loop_##compiler##_##level##_pbsrd,                                 \
                       loop_##compiler##_##level##_canary_pbsrd>(prefix, "pbsrd", computes, needs);       \
        register_width<std::uint64_t, loop_##compiler##_##level##_pbsrq,                                 \
                       loop_##compiler##_##level##_canary_pbsrq>(prefix, "pbsrq", computes, needs);       \
    }
#include "compiler_loops.def"
#undef COMPILER_LOOPS
    }
} registrations;

}  // namespace
