// bsr::highest_bits: at the first call, the level this processor runs (or
// the one BSR_MAX_LEVEL caps it at) and each lane width's method there,
// kept in pointers that later calls go through.
#include <bsr/dispatch.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "cpu/level_words.h"
#include "dispatch_target.h"

namespace bsr {
namespace {

using dispatch_detail::Method;
using dispatch_detail::Scan;

constexpr const auto& widths = dispatch_detail::element_widths;
constexpr std::size_t no_level = ~std::size_t{0};

// The carried level `text` names, or no_level.
std::size_t level_called(const char* text) {
    for (std::size_t i = 0; i < dispatch_detail::level_count(); ++i) {
        if (cpu::goes_by(dispatch_detail::level_name(i), dispatch_detail::level_aliases(i), text)) return i;
    }
    return no_level;
}

// BSR_MAX_LEVEL names no level: said to whoever set it, who alone can
// mend it, and the program ends. An exception would reach code that asked
// for no cap and cannot mend the environment (and there is none in a
// build without them); running on would run code at a level nobody asked
// for, under a test that believes it capped it.
[[noreturn]] void unknown_max_level(const char* value) {
    std::fprintf(stderr, "bsr::highest_bits: BSR_MAX_LEVEL=%s names no level of this build, which carries ", value);
    for (std::size_t i = 0; i < dispatch_detail::level_count(); ++i) {
        std::fprintf(stderr, "%s%s", i == 0 ? "" : ", ", dispatch_detail::level_name(i));
        const char* aliases = dispatch_detail::level_aliases(i);
        if (*aliases != '\0') {
            std::fputs(" (or ", stderr);
            for (const char* c = aliases; *c != '\0'; ++c) {
                if (*c == ' ') std::fputs(", ", stderr);
                else std::fputc(*c, stderr);
            }
            std::fputs(")", stderr);
        }
    }
    std::fputs("; unset, it takes the machine's own\n", stderr);
    std::abort();
}

template <std::size_t width>
void first_call(const void* in, void* out, std::size_t n);

// What each width runs and at which level: first_call until the first
// call has chosen (constant-initialised, so that a call from another
// library's static constructors finds it), then stored whole by it and by
// cap_level, and read by every call.
std::atomic<Scan> scans[4] = {first_call<0>, first_call<1>, first_call<2>, first_call<3>};
std::atomic<const char*> names[4] = {};
std::atomic<std::size_t> level_now{0};

void take(std::size_t level) {
    for (std::size_t i = 0; i < 4; ++i) {
        const Method method = dispatch_detail::method_at(widths[i], level);
        names[i].store(method.name, std::memory_order_relaxed);
        scans[i].store(method.scan, std::memory_order_relaxed);
    }
    level_now.store(level, std::memory_order_relaxed);
}

// The machine's level, read once by the first call of any function here
// (C++ makes the first caller read it and the others wait), which takes
// every width's method under BSR_MAX_LEVEL's cap.
std::size_t machine() {
    static const std::size_t level = [] {
        const std::size_t own = dispatch_detail::machine_level();
        std::size_t cap = no_level;
        if (const char* value = std::getenv("BSR_MAX_LEVEL"); value != nullptr && *value != '\0') {
            cap = level_called(value);
            if (cap == no_level) unknown_max_level(value);
        }
        take(cap < own ? cap : own);
        return own;
    }();
    return level;
}

template <std::size_t width>
void first_call(const void* in, void* out, std::size_t n) {
    machine();
    scans[width].load(std::memory_order_relaxed)(in, out, n);
}

std::size_t width_index(unsigned lane_bits) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (widths[i] == lane_bits) return i;
    }
    return 4;
}

}  // namespace

namespace dispatch_detail {

Method current_method(unsigned lane_bits) {
    machine();
    const std::size_t i = width_index(lane_bits);
    if (i == 4) return {nullptr, nullptr};
    return {names[i].load(std::memory_order_relaxed), scans[i].load(std::memory_order_relaxed)};
}

std::size_t current_level() {
    machine();
    return level_now.load(std::memory_order_relaxed);
}

}  // namespace dispatch_detail

void highest_bits(const std::uint8_t* in, std::int8_t* out, std::size_t n) noexcept {
    scans[0].load(std::memory_order_relaxed)(in, out, n);
}
void highest_bits(const std::uint16_t* in, std::int16_t* out, std::size_t n) noexcept {
    scans[1].load(std::memory_order_relaxed)(in, out, n);
}
void highest_bits(const std::uint32_t* in, std::int32_t* out, std::size_t n) noexcept {
    scans[2].load(std::memory_order_relaxed)(in, out, n);
}
void highest_bits(const std::uint64_t* in, std::int64_t* out, std::size_t n) noexcept {
    scans[3].load(std::memory_order_relaxed)(in, out, n);
}

const char* dispatched_method(unsigned lane_bits) noexcept {
    if (width_index(lane_bits) == 4) return nullptr;
    return dispatch_detail::current_method(lane_bits).name;
}

const char* dispatched_level() noexcept { return dispatch_detail::level_name(dispatch_detail::current_level()); }

const char* carried_level(std::size_t index) noexcept {
    return index < dispatch_detail::level_count() ? dispatch_detail::level_name(index) : nullptr;
}

bool cap_level(const char* name) noexcept {
    const std::size_t own = machine();
    const std::size_t cap = name == nullptr ? no_level : level_called(name);
    if (name != nullptr && cap == no_level) return false;
    take(cap < own ? cap : own);
    return true;
}

}  // namespace bsr
