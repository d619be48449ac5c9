// Linked kernel code decoded with Zydis: instruction by instruction, with
// what each reads, writes and needs, and checked against the instruction
// stream that each of the fifteen must be. Works on any image of the code
// (the test process's own memory, or bytes read out of a linked .exe).
#ifndef BSR_LATENCY_TESTS_KERNEL_LISTING_H
#define BSR_LATENCY_TESTS_KERNEL_LISTING_H

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/platform/cpu.h"

struct CodeImage {
    const std::uint8_t* bytes;
    std::uint64_t address;  // where bytes[0] lives at run time
    std::size_t size;
    std::map<std::string, std::uint64_t> symbols;  // name -> run-time address
};

struct Instruction {
    std::uint64_t address = 0;
    unsigned length = 0;  // 0: the bytes do not decode
    std::string text;     // Intel syntax, addresses by symbol name, decimal immediates
    std::string mnemonic;
    std::string isa_set;  // as Zydis names it: "SSE2", "AVX512CD_128", ...
    // Registers by their largest enclosing register (eax, xmm1 -> rax,
    // zmm1), flags and the instruction pointer left out. A conditional
    // write (BSR's destination) counts as a read too: the old value may
    // stay.
    std::set<int> reads, writes;
    // Of those read, the destinations written only where a condition holds
    // (BSR's and BSF's for a source of 0, CMOVcc's).
    std::set<int> conditional_writes;
    // Its result does not depend on its sources' values: the zero idiom
    // (XOR, SUB, PXOR ... of a register with itself), the ones idiom
    // (PCMPEQ of a register with itself, VPTERNLOG 0xFF).
    bool idiom = false;
    bool memory = false;  // an operand in memory
    bool call = false, ret = false;
    bool jump = false;         // an unconditional jump (to branch_target, or indirect)
    bool conditional = false;  // a conditional branch: to branch_target, or on
    std::optional<std::uint64_t> branch_target;
};

// Every instruction that control can reach from `address` (through
// branches both ways, up to each RET), by address; `problems` says where it
// cannot follow (an indirect jump, bytes that do not decode).
std::map<std::uint64_t, Instruction> decode_reachable(const CodeImage& image, std::uint64_t address,
                                                      std::vector<std::string>* problems);

// The instruction at `address`; length 0 where it does not decode.
Instruction decode_at(const CodeImage& image, std::uint64_t address);

// From `address` up to and including the first RET; stops early (last
// instruction's length 0) at bytes that do not decode.
std::vector<Instruction> decode_until_ret(const CodeImage& image, std::uint64_t address);

// The extensions an ISA set needs, as the row's needs name them (AVX512F_128
// needs AVX-512F and VL); `unknown` for a set that no row should use.
Features needs_of_isa_set(const std::string& isa_set);

// The register's name ("xmm1", "rax") for messages.
std::string register_name(int reg);

// An address for messages: "0x401a40".
std::string hex(std::uint64_t value);

// Instructions are written in Intel syntax with role names (X, T, U, M,
// K127, K31, K1023, A, S, C) for registers, decimal immediates and symbol
// names for addresses, e.g. "movdqa X, [chain_start]"; JNE reads "jnz".
struct KernelShape {
    std::string name;
    std::vector<std::string> loads;  // prologue after "mov C, 1000"
    std::vector<std::string> step;   // one step, ending with the feedback addition
    unsigned step_bytes;             // 0: not checked
};

// Every problem found, as readable sentences; empty when the kernel is
// exactly: 64-byte aligned entry, mov C, 1000, the loads, 200 identical
// copies of the step, sub C, 1, jne back to the first copy, mov eax,
// 200000, ret, then 0x90 up to the next 64-byte boundary. `end` receives
// that boundary.
std::vector<std::string> check_kernel(const CodeImage& image, const KernelShape& shape,
                                      std::uint64_t* end);

// The constant block's bytes, its alignment, and the kernels following it
// in the given order, each starting where the previous one's fill ends.
std::vector<std::string> check_layout(const CodeImage& image,
                                      const std::vector<KernelShape>& kernels_in_order);

// Role names replaced by the registers of roles.h.
std::string with_registers(const std::string& role_text);

#endif
