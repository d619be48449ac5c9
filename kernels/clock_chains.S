/*
 * The clock of the timings: two dependent chains whose cycles per
 * instruction are the same on every x86-64 core this tool runs on, timed
 * beside every timed call to turn its counter ticks into core cycles.
 *
 *   uint32_t clock_chain_add(void)   dependent ADDs, one cycle each
 *   uint32_t clock_chain_imul(void)  dependent IMULs, three cycles each
 *
 * Each returns the instructions of its chain. Two kinds, because a core
 * shared with other work (a virtual machine's core with another guest on
 * its second hardware thread) can slow a chain of one-cycle instructions
 * by a few percent while it leaves longer latencies alone; contention
 * only ever slows a chain, so the faster of the two readings is the clock,
 * and their disagreement says how shared the core was.
 *
 * Both are short loops (16 instructions a turn) that the smallest front-end
 * cache serves, each about 100000 cycles long so that the counter readings
 * around them weigh under 0.1%. Leaf routines: they write only eax, ecx and
 * edx and the flags, which both conventions let a callee change, and read
 * and write no memory; they read no register they did not write, so that
 * what ran before them cannot change their clock.
 */
    .intel_syntax noprefix
    .text

.macro CLOCK_CHAIN name, turns, seed, instruction:vararg
    .globl \name
    .p2align 6
\name:
    mov edx, \seed
    mov eax, 1
    mov ecx, \turns
1:
    .rept 16
    \instruction
    .endr
    dec ecx
    jnz 1b
    mov eax, 16 * \turns
    ret
.endm

    CLOCK_CHAIN clock_chain_add, 6250, 1, add edx, eax
    /* 3 * 3 * ... : the product's value does not change the latency. */
    CLOCK_CHAIN clock_chain_imul, 2000, 3, imul edx, edx

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
