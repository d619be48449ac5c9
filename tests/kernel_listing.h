// Checks linked kernel code against the instruction stream that each kernel
// must be, by decoding it with Zydis. Works on any image of the code (the
// test process's own memory, or bytes read out of a linked executable).
#ifndef BSR_LATENCY_TESTS_KERNEL_LISTING_H
#define BSR_LATENCY_TESTS_KERNEL_LISTING_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CodeImage {
    const std::uint8_t* bytes;
    std::uint64_t address;  // where bytes[0] lives at run time
    std::size_t size;
    std::map<std::string, std::uint64_t> symbols;  // name -> run-time address
};

// Instructions are written in Intel syntax with role names (X, T, U, M,
// K127, K31, K1023, K158, KNIB_LO, KNIB_HI, KBYTE_POS, ZX, ZT, ZK127,
// ZK31, A, S, C) for registers, decimal immediates and symbol
// names for addresses, e.g. "movdqa X, [chain_start]"; JNE reads "jnz".
struct KernelShape {
    std::string name;
    std::vector<std::string> loads;  // prologue after "mov C, 1000"
    std::vector<std::string> step;   // one step, ending with the feedback addition
    unsigned step_bytes;             // 0: not checked
    std::vector<std::string> epilogue = {};  // after the loop, before "mov eax, 200000"
    // Throughput kernels: register saves before "mov C", their iterations
    // and copies of the step (a round of all chains), and the count.
    std::vector<std::string> preamble = {};
    unsigned iterations = 1000;
    unsigned copies = 200;
    std::uint32_t returns = 200000;
};

// Every problem found, as readable sentences; empty when the kernel is
// exactly: 64-byte aligned entry, the preamble, mov C, 1000, the loads,
// 200 identical copies of the step, sub C, 1, jne back to the first copy,
// the epilogue, mov eax, 200000, ret, then 0x90 up to the next 64-byte
// boundary (with the shape's own iterations, copies and count). `end`
// receives that boundary.
std::vector<std::string> check_kernel(const CodeImage& image, const KernelShape& shape,
                                      std::uint64_t* end);

// The constant block's bytes, its alignment, and the kernels following it
// in the given order, each starting where the previous one's fill ends.
std::vector<std::string> check_layout(const CodeImage& image,
                                      const std::vector<KernelShape>& kernels_in_order);

// Role names replaced by the registers of roles.h.
std::string with_registers(const std::string& role_text);

// Whole words of `text` replaced as `words` maps them.
std::string with_words(const std::string& text, const std::map<std::string, std::string>& words);

#endif
