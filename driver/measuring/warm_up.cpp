#include "warm_up.h"

#include <map>
#include <mutex>
#include <optional>

#include "array_timing.h"
#include "driver/registry/code_walk.h"

namespace {

const void* routine_of(const TimedKernel& kernel) {
    const Row& row = *kernel.row;
    switch (kernel.figure) {
        case Figure::latency: return reinterpret_cast<const void*>(row.kernel);
        case Figure::throughput: return reinterpret_cast<const void*>(row.throughput);
        case Figure::array:
        case Figure::call: return reinterpret_cast<const void*>(row.array);
    }
    return nullptr;
}

}  // namespace

WarmUp warm_up_of(const TimedKernel& kernel) {
    // A call on a short array costs a few hundred cycles, in which any line
    // not near would show: it is warmed by a call of its own, arrays and all.
    if (kernel.figure == Figure::call) return {.lines = {}, .call_instead = true};
    const std::optional<std::vector<std::uintptr_t>> lines = routine_lines(routine_of(kernel));
    if (!lines) return {.lines = {}, .call_instead = true};
    WarmUp warm_up{.lines = *lines};
    if (kernel.figure == Figure::array) {
        for (const ArrayBuffer& buffer : array_buffers(*kernel.row)) {
            const auto first = reinterpret_cast<std::uintptr_t>(buffer.data);
            for (std::uintptr_t at = first; at < first + buffer.bytes; at += cache_line_bytes) {
                warm_up.lines.push_back(at);
            }
        }
    }
    return warm_up;
}

void run_warm_up(const WarmUp& warm_up, const TimedKernel& kernel) {
    if (warm_up.call_instead) {
        (void)kernel.run();
        return;
    }
    // Volatile reads, which the compiler keeps though their values go unused.
    for (const std::uintptr_t line : warm_up.lines) (void)*reinterpret_cast<const volatile unsigned char*>(line);
}

void warm_up_kernel(const TimedKernel& kernel) {
    static std::mutex mutex;
    static std::map<std::pair<const Row*, Figure>, WarmUp> known;
    const WarmUp* warm_up = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = known.find({kernel.row, kernel.figure});
        if (found == known.end()) found = known.emplace(std::pair{kernel.row, kernel.figure}, warm_up_of(kernel)).first;
        warm_up = &found->second;
    }
    run_warm_up(*warm_up, kernel);
}
