// bsr::highest_bits (bsr/dispatch.h) as a row of each lane width,
// dispatch_pbsrb to dispatch_pbsrq, with its canary: what a library that
// takes the dispatch gets, proved over every input as every row is, its
// 0 giving -1, and timed beside the row of the method it calls on this
// machine (Row::calls) and the compiler's loop for baseline x86-64. Like a
// compiler's loop it is an array and nothing else: no latency or
// throughput chain, the verdict never picks it.
#include <bsr/dispatch.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bsr/lane_widths.h"
#include "driver/registry/bank.h"
#include "driver/registry/run_table.h"
#include "kernels/checker.h"
#include "library/dispatch_target.h"

namespace {

// The checker and the timing work on registers' worth of lanes: 16 bytes
// of elements, as of a compiler's loop.
constexpr unsigned register_bytes = 16;

template <typename In, typename Out>
void over_registers(const void* in, void* out, std::size_t count) {
    bsr::highest_bits(static_cast<const In*>(in), static_cast<Out*>(out), count * (register_bytes / sizeof(In)));
}

// The same, one too many where an element is the canary's input: each
// register's elements kept before the call, so that in place it reads
// the inputs, not the results.
template <typename In, typename Out>
void canary_over_registers(const void* in, void* out, std::size_t count) {
    constexpr std::size_t per = register_bytes / sizeof(In);
    In canary;
    std::memcpy(&canary, canary_input, sizeof canary);
    for (std::size_t r = 0; r < count; ++r) {
        In x[per];
        Out t[per];
        std::memcpy(x, static_cast<const unsigned char*>(in) + r * register_bytes, register_bytes);
        bsr::highest_bits(x, t, per);
        for (std::size_t i = 0; i < per; ++i) t[i] = static_cast<Out>(t[i] + (x[i] == canary ? 1 : 0));
        std::memcpy(static_cast<unsigned char*>(out) + r * register_bytes, t, register_bytes);
    }
}

// One step as the tools' entries take it: t = f(x), x += t, lane by lane.
template <typename In, typename Out, void (*array)(const void*, void*, std::size_t)>
void step_once(std::uint32_t* xs, std::uint32_t* ts) {
    constexpr std::size_t per = register_bytes / sizeof(In);
    In x[per];
    Out t[per];
    std::memcpy(x, xs, sizeof x);
    array(x, t, 1);
    for (std::size_t i = 0; i < per; ++i) x[i] = static_cast<In>(x[i] + static_cast<In>(t[i]));
    std::memcpy(xs, x, sizeof x);
    std::memcpy(ts, t, sizeof t);
}

// The level the library took under BSR_MAX_LEVEL, where that is set:
// what the tools then time and prove is the capped code, and they say so.
const char* capped_at() {
    const char* cap = std::getenv("BSR_MAX_LEVEL");
    return cap != nullptr && *cap != '\0' ? kept_text(bsr::dispatched_level()) : nullptr;
}

Row dispatch_row(unsigned lane_bits, bool canary) {
    const std::string calls = bsr::dispatched_method(lane_bits);
    Row row{.name = kept_text(std::string(canary ? "dispatch_canary_" : "dispatch_") + lane_width_suffix(lane_bits)),
            .computes = kept_text("bsr::highest_bits, calling " + calls + " here"),
            .bank = bank_of(8 * register_bytes, Encoding::legacy),
            .lane_bits = lane_bits,
            .needs = x86_64_level_features(1),
            .lanes = 8 * register_bytes / lane_bits,
            .width = register_bytes / 4,
            .chains = 1,
            .origin = canary ? MethodOrigin::canary : MethodOrigin::dispatcher,
            .compiled = true,
            .calls = kept_text(calls),
            .capped_at = capped_at(),
            .scans = true};
    row.method = row.name;
    return row;
}

// The row of one width and its canary, dispatch_pbsrd and dispatch_canary_pbsrd.
template <typename In, typename Out>
void register_width() {
    constexpr unsigned bits = 8 * sizeof(In);
    Row row = dispatch_row(bits, false);
    Row checks_it = dispatch_row(bits, true);
    row.step_once = step_once<In, Out, over_registers<In, Out>>;
    row.array = over_registers<In, Out>;
    // The code it runs here, beyond the call's indirect jump: whose digest
    // tells one machine's pick from another's, and which the tests decode.
    row.code = checks_it.code = reinterpret_cast<const void*>(bsr::dispatch_detail::current_method(bits).scan);
    row.canary = checks_it.name;
    checks_it.step_once = step_once<In, Out, canary_over_registers<In, Out>>;
    checks_it.array = canary_over_registers<In, Out>;
    register_compiled_row(row);
    register_compiled_row(checks_it);
}

const bool registered = [] {
    register_width<std::uint8_t, std::int8_t>();
    register_width<std::uint16_t, std::int16_t>();
    register_width<std::uint32_t, std::int32_t>();
    register_width<std::uint64_t, std::int64_t>();
    return true;
}();

}  // namespace
