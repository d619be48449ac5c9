#include "code_digest.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "digest.h"
#include "platform.h"

#ifdef BSR_HAVE_ZYDIS
#include <Zydis/Zydis.h>

namespace {

struct Reached {
    std::uintptr_t at = 0;
    ZydisDecodedInstruction in{};
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT]{};
    std::optional<std::uintptr_t> target{};  // of a branch or call
};

bool branches(const ZydisDecodedInstruction& in) {
    const ZydisInstructionCategory category = in.meta.category;
    return category == ZYDIS_CATEGORY_COND_BR || category == ZYDIS_CATEGORY_UNCOND_BR || category == ZYDIS_CATEGORY_CALL;
}

bool ends_the_run(const ZydisDecodedInstruction& in) {
    return in.meta.category == ZYDIS_CATEGORY_RET || in.meta.category == ZYDIS_CATEGORY_UNCOND_BR ||
           in.mnemonic == ZYDIS_MNEMONIC_UD2 || in.mnemonic == ZYDIS_MNEMONIC_INT3;
}

// Every instruction reachable from `entry`, in the order a walk that
// follows each branch both ways reaches them: an order the code alone
// decides, wherever the linker put it.
std::optional<std::vector<Reached>> reach(const void* entry) {
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
    std::vector<Reached> reached;
    std::map<std::uintptr_t, std::size_t> seen;
    std::vector<std::uintptr_t> work{reinterpret_cast<std::uintptr_t>(entry)};
    while (!work.empty()) {
        std::uintptr_t at = work.back();
        work.pop_back();
        while (seen.count(at) == 0) {
            Reached r{.at = at};
            if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, reinterpret_cast<const void*>(at),
                                                     ZYDIS_MAX_INSTRUCTION_LENGTH, &r.in, r.operands))) {
                return std::nullopt;
            }
            if (branches(r.in)) {
                ZyanU64 target = 0;
                if (r.operands[0].type != ZYDIS_OPERAND_TYPE_IMMEDIATE ||
                    !ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&r.in, &r.operands[0], at, &target))) {
                    return std::nullopt;  // an indirect jump or call: where it goes, the code does not say
                }
                r.target = static_cast<std::uintptr_t>(target);
                work.push_back(*r.target);
            }
            seen.emplace(at, reached.size());
            reached.push_back(r);
            if (ends_the_run(r.in)) break;
            at += r.in.length;
        }
    }
    return reached;
}

}  // namespace

// The digest is of what the code does, not of where it sits: a branch's or
// call's displacement is taken as the place of its target in the walk, a
// RIP-relative operand's as the bytes it reads. So the same routine linked
// into two programs (bsr_exactness and bsr_atlas share one check cache)
// gives one digest, and a routine whose constant or branch differs
// another.
std::optional<std::string> routine_digest(const void* entry) {
    const std::optional<std::vector<Reached>> reached = reach(entry);
    if (!reached) return std::nullopt;
    std::map<std::uintptr_t, std::size_t> place;
    for (std::size_t i = 0; i < reached->size(); ++i) place.emplace((*reached)[i].at, i);
    Digest digest;
    for (const Reached& r : *reached) {
        ZyanU8 bytes[ZYDIS_MAX_INSTRUCTION_LENGTH];
        std::memcpy(bytes, reinterpret_cast<const void*>(r.at), r.in.length);
        const auto blank = [&](ZyanU8 offset, ZyanU8 bits) { std::memset(bytes + offset, 0, bits / 8); };
        for (const auto& imm : r.in.raw.imm) {
            if (imm.is_relative) blank(imm.offset, imm.size);
        }
        bool rip_relative = false;
        for (ZyanU8 k = 0; k < r.in.operand_count; ++k) {
            const ZydisDecodedOperand& op = r.operands[k];
            if (op.type == ZYDIS_OPERAND_TYPE_MEMORY && op.mem.base == ZYDIS_REGISTER_RIP) rip_relative = true;
        }
        if (rip_relative && r.in.raw.disp.size != 0) blank(r.in.raw.disp.offset, r.in.raw.disp.size);
        digest.add(bytes, r.in.length);
        if (r.target) digest.add("branch to " + std::to_string(place.at(*r.target)));
        if (!rip_relative || r.in.mnemonic == ZYDIS_MNEMONIC_LEA) continue;
        for (ZyanU8 k = 0; k < r.in.operand_count; ++k) {
            const ZydisDecodedOperand& op = r.operands[k];
            if (op.type != ZYDIS_OPERAND_TYPE_MEMORY || op.mem.base != ZYDIS_REGISTER_RIP) continue;
            ZyanU64 address = 0;
            if (!ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&r.in, &op, r.at, &address))) return std::nullopt;
            digest.add(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), (op.size + 7) / 8);
        }
    }
    return digest.text();
}

#else

std::optional<std::string> routine_digest(const void*) { return std::nullopt; }

#endif

std::optional<std::string> row_code_digest(const Row& row) {
    Digest digest;
    bool any = false;
    const void* routines[] = {reinterpret_cast<const void*>(row.kernel), reinterpret_cast<const void*>(row.throughput),
                              reinterpret_cast<const void*>(row.step_once), row.scanner(),
                              row.code != nullptr ? row.code : reinterpret_cast<const void*>(row.array)};
    for (const void* routine : routines) {
        if (routine == nullptr) continue;
        const std::optional<std::string> one = routine_digest(routine);
        if (!one) return std::nullopt;
        digest.add(*one);
        any = true;
    }
    if (!any) return std::nullopt;  // a row of another build: its facts alone
    return digest.text();
}

std::optional<std::string> program_digest() {
    static const std::optional<std::string> digest = []() -> std::optional<std::string> {
        const std::optional<std::string> path = platform::program_path();
        if (!path) return std::nullopt;
        std::ifstream file(*path, std::ios::binary);
        if (!file) return std::nullopt;
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return digest_of(bytes);
    }();
    return digest;
}
