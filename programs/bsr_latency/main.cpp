// bsr_latency: time-stamp-counter ticks per step of each latency kernel.
// Takes no input; prints one table to standard output; always exits 0.
#include "driver/platform/cpu.h"
#include "driver/registry/run_table.h"
#include "run_benchmark.h"

int main() {
    run_benchmark(run_table(), detect_cpu_features());
    return 0;
}
