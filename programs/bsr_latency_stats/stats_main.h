// bsr_latency_stats: repeated timings of the latency kernels, with the
// minimum, median and maximum ticks per step and estimated core cycles,
// for the fifteen rows of bsr_latency and the bit scans in use today.
#ifndef BSR_LATENCY_STATS_STATS_MAIN_H
#define BSR_LATENCY_STATS_STATS_MAIN_H

// The whole tool: what main does, and what the tests' builds of the tool
// with a user's methods call.
int stats_main(int argc, char** argv);

#endif
