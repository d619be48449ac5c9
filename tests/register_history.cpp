/*
 * Finds the registers whose old values a routine can depend on, by following its decoded
 * instructions. A worklist first settles, for each instruction, which registers have been written
 * on every path from the entry to it. A second pass then compares what each instruction reads with
 * that set and reports a register the first time it is missing. The second pass is sound only once
 * the worklist is empty, because until then a set may still name registers that some path leaves
 * unwritten.
 */
#include "register_history.h"

#include <Zydis/Zydis.h>

#include <bitset>
#include <deque>
#include <map>

namespace {

using Written = std::bitset<ZYDIS_REGISTER_MAX_VALUE + 1>;

bool callee_saved(int reg) {
    switch (reg) {
        case ZYDIS_REGISTER_RBX: case ZYDIS_REGISTER_RBP: case ZYDIS_REGISTER_R12:
        case ZYDIS_REGISTER_R13: case ZYDIS_REGISTER_R14: case ZYDIS_REGISTER_R15:
            return true;
        default:
            return false;
    }
}

// The registers the instruction reads whose values its result depends on.
std::vector<int> value_reads(const Instruction& in) {
    // Registers are compared by their largest enclosing name, so a read of a narrower part has to
    // arrive here already widened.
    std::vector<int> reads;
    // A long NOP names a memory operand and reads nothing.
    if (in.idiom || in.mnemonic == "nop") return reads;
    const bool save = in.mnemonic == "push";
    const bool keeps_for_zero = in.mnemonic == "bsr" || in.mnemonic == "bsf";
    for (int reg : in.reads) {
        if (save && callee_saved(reg)) continue;
        if (keeps_for_zero && in.conditional_writes.count(reg) != 0) continue;
        reads.push_back(reg);
    }
    return reads;
}

}  // namespace

bool given_by_the_convention(int reg) {
    switch (reg) {
        case ZYDIS_REGISTER_RDI: case ZYDIS_REGISTER_RSI: case ZYDIS_REGISTER_RDX:
        case ZYDIS_REGISTER_RCX: case ZYDIS_REGISTER_R8: case ZYDIS_REGISTER_R9:
        case ZYDIS_REGISTER_RSP:
            return true;
        default:
            return false;
    }
}

std::vector<ReadBeforeWritten> read_before_written(const CodeImage& image, std::uint64_t entry,
                                                   std::vector<std::string>* problems) {
    // Decoding adds to problems, and so does the loop below for each call it meets, so the pointer
    // must not be null.
    const std::map<std::uint64_t, Instruction> code = decode_reachable(image, entry, problems);
    // What every path to each instruction has written (a must-analysis:
    // the meet is the intersection), from nothing at the entry.
    std::map<std::uint64_t, Written> written_before;
    std::deque<std::uint64_t> pending{entry};
    written_before[entry] = Written{};
    const auto successors = [&](std::uint64_t at, const Instruction& in) {
        std::vector<std::uint64_t> next;
        // A return, or an instruction of length 0, ends the path; without the second test the
        // fall-through address would be the instruction itself.
        if (in.ret || in.length == 0) return next;
        if (in.branch_target) next.push_back(*in.branch_target);
        // A conditional branch has both successors, its target and the next instruction; a jump
        // has the target alone.
        if (!in.jump) next.push_back(at + in.length);
        return next;
    };
    while (!pending.empty()) {
        const std::uint64_t at = pending.front();
        pending.pop_front();
        const auto found = code.find(at);
        if (found == code.end()) continue;
        const Instruction& in = found->second;
        Written after = written_before[at];
        for (int reg : in.writes) after.set(static_cast<std::size_t>(reg));
        if (in.call) problems->push_back("a call at " + hex(at) + ": " + in.text);
        for (std::uint64_t next : successors(at, in)) {
            const auto [place, added] = written_before.emplace(next, after);
            if (added) {
                // If one path has written A and B and another only A, the set shrinks to A and the
                // instruction is queued again, so that its successors learn of it. Sets only ever
                // lose registers, so loops in the code still come to an end.
                pending.push_back(next);
            } else if ((place->second & ~after).any()) {
                place->second &= after;
                pending.push_back(next);
            }
        }
    }
    std::vector<ReadBeforeWritten> found;
    Written named;
    // The map is ordered by address, so the instruction reported for a register is the lowest in
    // memory, not necessarily the first to run.
    for (const auto& [at, in] : code) {
        const auto before = written_before.find(at);
        if (before == written_before.end()) continue;
        for (int reg : value_reads(in)) {
            // The set holds what was written before the instruction, so one that reads and writes
            // the same register still counts as reading the old value.
            if (before->second.test(static_cast<std::size_t>(reg)) || named.test(static_cast<std::size_t>(reg))) {
                continue;
            }
            named.set(static_cast<std::size_t>(reg));
            found.push_back({reg, in});
        }
    }
    return found;
}
