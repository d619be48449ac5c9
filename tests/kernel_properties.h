// What every hand-written row's code must be, checked from the registry
// alone: the shape of its latency and throughput kernels, the independence
// of the throughput kernel's chains, the step of its one-step entry, and
// the extensions its instructions need. No copy of the kernels here: each
// check derives what it expects from the row and from the decoded code.
#ifndef BSR_LATENCY_TESTS_KERNEL_PROPERTIES_H
#define BSR_LATENCY_TESTS_KERNEL_PROPERTIES_H

#include <string>
#include <vector>

#include "driver/registry/run_table.h"
#include "kernel_listing.h"

// A counted loop kernel as decoded: what comes before the loop head, one
// copy of the repeated body, and what comes from the loop control on.
struct LoopKernel {
    std::vector<Instruction> before;
    std::vector<Instruction> copy;
    std::vector<Instruction> after;
    std::uint64_t copy_bytes = 0;
};

// Decodes the loop kernel at `entry`, whose body must be `copies`
// identical copies; says what is wrong where it is not such a kernel.
std::vector<std::string> decode_loop_kernel(const CodeImage& image, std::uint64_t entry,
                                            unsigned copies, LoopKernel* kernel);

// The latency kernel: entry on a 64-byte boundary, MOV C, 1000, the loads
// of the chain's start and constants, 200 identical copies of a step that
// touches no memory, branches nowhere and ends adding into X, the loop
// control, VZEROUPPER for VEX and EVEX code, the count 200000 and the NOP
// fill; and the one-step entry runs the very bytes of that step.
std::vector<std::string> latency_kernel_problems(const CodeImage& image, const Row& row);

// The throughput kernel: the same shape with 10000 iterations of 20
// rounds, each round the latency step once per chain (K = row.chains), the
// chains independent (no register that one chain carries from step to
// step is written by another), and the count K x 200000. Built for
// Windows, it also saves and restores what that convention has a callee
// keep: rsi and rdi besides, and xmm6-xmm15 for a vector row.
std::vector<std::string> throughput_kernel_problems(const CodeImage& image, const Row& row,
                                                    bool windows = false);

// The extensions that the instructions of every entry of the row need,
// together, must be what the row says it needs.
std::vector<std::string> needs_problems(const CodeImage& image, const Row& row);

// The register of the row's chain value X (A) in its latency kernel.
int chain_register(const Row& row);

#endif
