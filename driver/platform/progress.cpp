#include "progress.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform.h"
#include "text.h"

namespace {

// An estimate made from less than this much of a phase, or this little
// time, swings too far to be worth showing.
constexpr double least_share = 0.02;
constexpr double least_seconds = 2.0;

// Back to the line's start, and the line cleared.
constexpr char over_the_line[] = "\r\033[K";

}  // namespace

ProgressTerminal standard_error_terminal() {
    return {platform::stderr_is_terminal(),
            [](const std::string& text) {
                std::fputs(text.c_str(), stderr);
                std::fflush(stderr);
            },
            [] { return static_cast<double>(platform::monotonic_nanoseconds()) * 1e-9; }};
}

std::string time_left_text(double seconds) {
    if (seconds < 10) return "a few seconds left";
    if (seconds < 60) return formatted("about %.0f s left", std::ceil(seconds / 5) * 5);
    const long rounded = static_cast<long>(std::ceil(seconds / 10) * 10);
    if (rounded % 60 == 0) return formatted("about %ld min left", rounded / 60);
    return formatted("about %ld min %ld s left", rounded / 60, rounded % 60);
}

Progress::Progress(ProgressTerminal terminal) : terminal_(std::move(terminal)) { start(); }

Progress::~Progress() { clear(); }

void Progress::start() { started_ = terminal_.seconds(); }

void Progress::show(const std::string& text, double done) {
    if (!terminal_.is_terminal) return;
    const double elapsed = terminal_.seconds() - started_;
    std::string line = over_the_line + text;
    if (done >= least_share && done < 1 && elapsed >= least_seconds) {
        line += ", " + time_left_text(elapsed * (1 - done) / done);
    }
    terminal_.write(line);
    shown_ = true;
}

void Progress::clear() {
    if (!shown_) return;
    terminal_.write(over_the_line);
    shown_ = false;
}
