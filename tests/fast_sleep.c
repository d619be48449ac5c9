/*
 * Preloaded (LD_PRELOAD) into the bsr_latency runs of the tests that check
 * what a run prints and how it ends, not what it measures: every wait
 * returns at once, so that a run takes a fraction of a second instead of
 * fifteen. The program waits through clock_nanosleep alone.
 */
#include <time.h>

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request,
                    struct timespec* remain) {
    (void)clock;
    (void)flags;
    (void)request;
    (void)remain;
    return 0;
}
