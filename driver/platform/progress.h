// The line that says on a terminal what a long run is doing, and about how
// long it has left, written over itself in place: a first run of the atlas
// checks for a minute and times for half of one, and should not look hung
// meanwhile. Where standard error is not a terminal (a file, a pipe, a
// test) nothing is written: the line's carriage returns would only litter
// a log.
#ifndef BSR_LATENCY_DRIVER_PROGRESS_H
#define BSR_LATENCY_DRIVER_PROGRESS_H

#include <functional>
#include <string>

// Where the line goes, how wide it may be, and the clock its estimate
// reads.
struct ProgressTerminal {
    bool is_terminal = false;  // nothing is written where it is not
    std::function<void(const std::string&)> write = [](const std::string&) {};
    std::function<double()> seconds = [] { return 0.0; };  // a clock that only moves forward
    // The terminal's width in columns, read at each line (it may change);
    // 0 where it does not say, taken for 80. A line that wraps cannot be
    // written over: each would leave its first rows behind.
    std::function<unsigned()> columns = [] { return 0U; };
};

// Standard error, and the monotonic clock.
ProgressTerminal standard_error_terminal();

// "about 1 min 20 s left", "a few seconds left": what an estimate of
// `seconds` left says, rounded as the estimate deserves.
std::string time_left_text(double seconds);

class Progress {
public:
    explicit Progress(ProgressTerminal terminal = standard_error_terminal());
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Starts a phase of work (checking, timing): its estimate counts from
    // now, and from the share of the phase done.
    void start();
    // Shows `text` ("checking 3 of 129 rows: gpr_bsr 45%"), and where the
    // phase is far enough along to tell, the time left at its pace so far
    // ("about 30 s left" and `left_of`, " in this block"); `done` is the
    // share of the phase's work done, 0 to 1: of the work known to be left,
    // never of a most that may not be reached. The line is cut to the
    // terminal's width, the estimate kept.
    void show(const std::string& text, double done, const std::string& left_of = "");
    // Takes the line away, so that what follows starts on a clean one.
    void clear();

private:
    ProgressTerminal terminal_;
    double started_ = 0;
    bool shown_ = false;
};

#endif
