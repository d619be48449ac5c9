#include "isolated_check.h"

#include <sstream>

#include "driver/platform/platform.h"

namespace {

// The workers of the child: as the caller's, with the progress sent to the
// parent and each chunk's inputs kept as the thread's last words.
Workers in_child(const Workers& workers, const std::function<void(const std::string&)>& say) {
    Workers child = workers;
    child.progress = [say](double share) { say(std::to_string(share)); };
    child.starting = [](Range chunk) {
        platform::set_last_words(std::to_string(chunk.lo) + " " + std::to_string(chunk.hi));
    };
    return child;
}

// The inputs a crash names, from the last words "lo hi".
Range inputs_of(const std::string& last_words) {
    Range range{0, 0};
    std::istringstream(last_words) >> range.lo >> range.hi;
    return range;
}

}  // namespace

bool checked_apart(const Row& row) { return row.origin == MethodOrigin::user; }

// The stop of a check apart: the caller's, or, where its share of work
// done has not moved for workers.hang_seconds, a hang (its step never
// returns, or takes far too long).
struct HangWatch {
    const Workers& workers;
    double share = -1;
    std::uint64_t moved_at = platform::monotonic_nanoseconds();
    bool hung = false;

    void heard(double now_share) {
        if (now_share != share) {
            share = now_share;
            moved_at = platform::monotonic_nanoseconds();
        }
        workers.progress(now_share);
    }
    bool stop() {
        if (workers.stop()) return true;
        const std::uint64_t waited = platform::monotonic_nanoseconds() - moved_at;
        hung = workers.hang_seconds != 0 && waited > std::uint64_t{workers.hang_seconds} * 1000000000ULL;
        return hung;
    }
    std::string why() const {
        return "its check made no progress for " + std::to_string(workers.hang_seconds) +
               " s, a step that never returns? (--row-timeout sets how long to wait)";
    }
};

RowCheck check_row_apart(const Row& row, Range range, const Workers& workers, const Sweep* sweep) {
    HangWatch watch{workers};
    const platform::Apart apart = platform::run_apart(
        [&](const std::function<void(const std::string&)>& say) {
            const RowCheck c = check_row(row, range, in_child(workers, say), sweep);
            std::ostringstream out;
            out << c.interrupted << ' ' << c.wrong.below_top_bit << ' ' << c.wrong.from_top_bit << ' '
                << c.first.has_value() << ' ' << (c.first ? c.first->x : 0) << ' '
                << (c.first ? c.first->gives : 0) << ' ' << (c.first ? c.first->lanes : 0) << ' ' << c.zero_checked << ' ' << c.zero.has_value()
                << ' ' << c.zero.value_or(0) << ' ' << c.swept << ' ' << c.every_lane;
            return out.str();
        },
        [&](const std::string& share) { watch.heard(std::stod(share)); }, [&] { return watch.stop(); });
    RowCheck check;
    if (apart.signal != 0) {
        check.crashed = Crash{platform::signal_name(apart.signal), inputs_of(apart.last_words)};
        return check;
    }
    if (watch.hung) {
        check.not_checked = watch.why();
        return check;
    }
    if (apart.stopped || apart.result.empty()) {
        check.interrupted = true;
        return check;
    }
    std::istringstream in(apart.result);
    bool has_first = false, has_zero = false;
    WrongInput first{};
    std::int64_t zero = 0;
    in >> check.interrupted >> check.wrong.below_top_bit >> check.wrong.from_top_bit >> has_first >> first.x >>
        first.gives >> first.lanes >> check.zero_checked >> has_zero >> zero >> check.swept >> check.every_lane;
    if (has_first) check.first = first;
    if (has_zero) check.zero = zero;
    return check;
}

WrongList list_wrong_apart(const Row& row, Range range, std::uint64_t limit, const Workers& workers,
                           const Sweep* sweep) {
    const platform::Apart apart = platform::run_apart(
        [&](const std::function<void(const std::string&)>& say) {
            const WrongList list = list_wrong(row, range, limit, in_child(workers, say), sweep);
            std::ostringstream out;
            out << list.interrupted << ' ' << list.total << ' ' << list.inputs.size();
            for (const WrongInput& wrong : list.inputs) out << ' ' << wrong.x << ' ' << wrong.gives << ' ' << wrong.lanes;
            return out.str();
        },
        [&](const std::string& share) { workers.progress(std::stod(share)); }, workers.stop);
    WrongList list;
    if (apart.signal != 0) {
        list.crashed = Crash{platform::signal_name(apart.signal), inputs_of(apart.last_words)};
        return list;
    }
    if (apart.stopped || apart.result.empty()) {
        list.interrupted = true;
        return list;
    }
    std::istringstream in(apart.result);
    std::size_t count = 0;
    in >> list.interrupted >> list.total >> count;
    list.inputs.resize(count);
    for (WrongInput& wrong : list.inputs) in >> wrong.x >> wrong.gives >> wrong.lanes;
    return list;
}
