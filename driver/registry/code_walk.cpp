#include "code_walk.h"

#include <algorithm>
#include <map>

#ifdef BSR_HAVE_ZYDIS
#include "code_walk_zydis.h"

namespace {

bool branches(const ZydisDecodedInstruction& in) {
    const ZydisInstructionCategory category = in.meta.category;
    return category == ZYDIS_CATEGORY_COND_BR || category == ZYDIS_CATEGORY_UNCOND_BR || category == ZYDIS_CATEGORY_CALL;
}

bool ends_the_run(const ZydisDecodedInstruction& in) {
    return in.meta.category == ZYDIS_CATEGORY_RET || in.meta.category == ZYDIS_CATEGORY_UNCOND_BR ||
           in.mnemonic == ZYDIS_MNEMONIC_UD2 || in.mnemonic == ZYDIS_MNEMONIC_INT3;
}

}  // namespace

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

std::optional<std::uintptr_t> rip_relative_address(const Reached& r, const ZydisDecodedOperand& operand) {
    if (operand.type != ZYDIS_OPERAND_TYPE_MEMORY || operand.mem.base != ZYDIS_REGISTER_RIP) return std::nullopt;
    ZyanU64 address = 0;
    if (!ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&r.in, &operand, r.at, &address))) return std::nullopt;
    return static_cast<std::uintptr_t>(address);
}

std::optional<std::vector<std::uintptr_t>> routine_lines(const void* entry) {
    const std::optional<std::vector<Reached>> reached = reach(entry);
    if (!reached) return std::nullopt;
    std::vector<std::uintptr_t> lines;
    const auto add = [&](std::uintptr_t first, std::uintptr_t bytes) {
        for (std::uintptr_t line = first & ~(cache_line_bytes - 1); line < first + bytes; line += cache_line_bytes) {
            lines.push_back(line);
        }
    };
    for (const Reached& r : *reached) {
        add(r.at, r.in.length);
        // LEA computes an address and reads nothing there.
        if (r.in.mnemonic == ZYDIS_MNEMONIC_LEA) continue;
        for (ZyanU8 k = 0; k < r.in.operand_count; ++k) {
            if (const std::optional<std::uintptr_t> at = rip_relative_address(r, r.operands[k])) {
                add(*at, std::max<std::uintptr_t>(1, (r.operands[k].size + 7) / 8));
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

#else

std::optional<std::vector<std::uintptr_t>> routine_lines(const void*) { return std::nullopt; }

#endif
