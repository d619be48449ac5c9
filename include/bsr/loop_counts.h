/*
 * The loop counts of every kernel, for the assembly and for C++.
 *
 * A latency kernel runs 1000 iterations of 200 back-to-back copies of its
 * step: 200000 steps. A throughput kernel runs the same 200000 steps on
 * each of its K chains, as 10000 iterations of 20 rounds (a round is one
 * step of every chain): 200 rounds of K steps would make a loop body of up
 * to 75 KB, which no longer fits the instruction cache, and the kernel
 * would time instruction fetch instead.
 */
#ifndef BSR_LOOP_COUNTS_H
#define BSR_LOOP_COUNTS_H

#define BSR_ITERATIONS 1000
#define BSR_STEPS_PER_ITERATION 200
#define BSR_STEPS_PER_CALL (BSR_ITERATIONS * BSR_STEPS_PER_ITERATION)
#define BSR_ROUNDS_PER_ITERATION 20
#define BSR_THROUGHPUT_ITERATIONS (BSR_STEPS_PER_CALL / BSR_ROUNDS_PER_ITERATION)

#endif
