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

// A terminal that does not say its width is taken for the common one.
constexpr unsigned assumed_columns = 80;

// The characters of `text` (UTF-8) that fit `columns`, where it is wider.
std::string cut_to(const std::string& text, std::size_t columns) {
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts_a_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts_a_character && shown++ == columns) return text.substr(0, i);
    }
    return text;
}

std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// `text` and `estimate` on one line of fewer than `columns` characters (the
// last column would wrap on some terminals): the text cut where needed,
// marked so, the estimate kept whole where it fits at all.
std::string fitted(const std::string& text, const std::string& estimate, unsigned columns) {
    const std::size_t room = (columns == 0 ? assumed_columns : columns) - 1;
    if (characters(text) + characters(estimate) <= room) return text + estimate;
    const std::size_t ellipsis = 3;
    if (characters(estimate) + ellipsis >= room) return cut_to(text + estimate, room);
    return cut_to(text, room - characters(estimate) - ellipsis) + "..." + estimate;
}

}  // namespace

ProgressTerminal standard_error_terminal() {
    return {platform::stderr_is_terminal(),
            [](const std::string& text) {
                std::fputs(text.c_str(), stderr);
                std::fflush(stderr);
            },
            [] { return static_cast<double>(platform::monotonic_nanoseconds()) * 1e-9; },
            [] { return platform::stderr_columns(); }};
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

void Progress::show(const std::string& text, double done, const std::string& left_of) {
    if (!terminal_.is_terminal) return;
    const double elapsed = terminal_.seconds() - started_;
    std::string estimate;
    if (done >= least_share && done < 1 && elapsed >= least_seconds) {
        estimate = ", " + time_left_text(elapsed * (1 - done) / done) + left_of;
    }
    terminal_.write(over_the_line + fitted(text, estimate, terminal_.columns()));
    shown_ = true;
}

void Progress::clear() {
    if (!shown_) return;
    terminal_.write(over_the_line);
    shown_ = false;
}
