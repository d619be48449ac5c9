// What a compiler made of a plain loop: its main loop decoded (Zydis), the
// instruction that does the bit scan in it and whether it works on vector
// registers. For the compiler's rows, whose code no one here wrote.
#ifndef BSR_LATENCY_DRIVER_REGISTRY_LOOP_BODY_H
#define BSR_LATENCY_DRIVER_REGISTRY_LOOP_BODY_H

#include <optional>
#include <string>

#include "run_table.h"

struct LoopBody {
    std::string scan;     // "lzcnt", "vplzcntd", "vpshufb": the scan's instruction; "" where none is known
    std::string vectors;  // the widest vector register it uses: "xmm", "ymm", "zmm"; "" for none
    unsigned instructions = 0;  // in the loop

    bool vectorised() const { return !vectors.empty(); }
    // "vplzcntd, vectorised (zmm)", "bsr, scalar".
    std::string text() const;
};

// The main loop of the function at `code`: of the loops reachable from
// its entry within 4 KiB (a conditional branch backward and the code it
// spans), the one on the widest registers, the innermost among those
// (the fewest instructions: a branch back to the top of the function spans
// every loop in it). None where the
// build has no decoder (Zydis) or the function has no loop.
std::optional<LoopBody> decode_loop_body(const void* code);

// Whether this build decodes loops at all.
bool loop_decoding_built();

// A row's "one step" text; a compiler's loop's with what its loop became:
// "GCC 12.2.0, -O3 -march=x86-64-v4: vplzcntd, vectorised (zmm)".
std::string what_it_does(const Row& row);

#endif
