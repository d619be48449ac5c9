/*
 * Preloaded (LD_PRELOAD) into the bsr_latency runs of the tests that check
 * what a run prints and how it ends, not what it measures: every wait
 * returns at once, so that a run takes a fraction of a second instead of
 * fifteen. The program waits through clock_nanosleep alone; under wine,
 * Sleep() ends in a select() on no descriptors with a timeout (wine's
 * NtDelayExecution), which returns at once too. Every other select() is
 * the real one.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <sys/select.h>
#include <time.h>

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request,
                    struct timespec* remain) {
    (void)clock;
    (void)flags;
    (void)request;
    (void)remain;
    return 0;
}

typedef int (*select_fn)(int, fd_set*, fd_set*, fd_set*, struct timeval*);

int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, struct timeval* timeout) {
    if (nfds == 0 && readfds == NULL && writefds == NULL && exceptfds == NULL && timeout != NULL) return 0;
    static select_fn real;
    if (real == NULL) real = (select_fn)dlsym(RTLD_NEXT, "select");
    return real(nfds, readfds, writefds, exceptfds, timeout);
}
