// What a routine reads of the registers its caller left: every register
// that some path from its entry reads before writing it. A figure must not
// depend on what ran before a kernel, so a kernel may read only what its
// convention gives it (the argument registers, the stack pointer) and the
// registers it saves for its caller; the baselines' addend, which the
// fifteen kernels' fixed byte streams leave as the call finds it, is the one other.
#ifndef BSR_LATENCY_TESTS_REGISTER_HISTORY_H
#define BSR_LATENCY_TESTS_REGISTER_HISTORY_H

#include <string>
#include <vector>

#include "kernel_listing.h"

struct ReadBeforeWritten {
    int reg;           // by its largest enclosing register (zmm1, rax)
    Instruction by;    // the first instruction found to read it so
};

// Each register read before it is written on some path from `entry`,
// once, with the first instruction to read it. Not counted: the zero and
// ones idioms (their result does not depend on the register's value); a
// push of a register that the caller keeps (a save); BSR's destination,
// which it keeps only for a source of 0, which no chain, scanner or array
// of the tools scans but for timing batches where the result is not read.
// `problems` says where the code cannot be followed.
std::vector<ReadBeforeWritten> read_before_written(const CodeImage& image, std::uint64_t entry,
                                                   std::vector<std::string>* problems);

// What a routine may read that it did not write: the argument registers of
// the System V convention and the stack pointer.
bool given_by_the_convention(int reg);

#endif
