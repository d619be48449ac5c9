#include "code_digest.h"

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "digest.h"
#include "platform.h"

#ifdef BSR_HAVE_ZYDIS
#include <Zydis/Zydis.h>

std::optional<std::string> routine_digest(const void* entry) {
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
    std::map<std::uintptr_t, ZyanU8> lengths;  // every instruction reached, by address
    std::vector<std::uintptr_t> work{reinterpret_cast<std::uintptr_t>(entry)};
    while (!work.empty()) {
        std::uintptr_t at = work.back();
        work.pop_back();
        while (lengths.count(at) == 0) {
            ZydisDecodedInstruction in;
            ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
            if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, reinterpret_cast<const void*>(at),
                                                     ZYDIS_MAX_INSTRUCTION_LENGTH, &in, operands))) {
                return std::nullopt;
            }
            lengths.emplace(at, in.length);
            const ZydisInstructionCategory category = in.meta.category;
            const bool jumps = category == ZYDIS_CATEGORY_COND_BR || category == ZYDIS_CATEGORY_UNCOND_BR ||
                               category == ZYDIS_CATEGORY_CALL;
            if (jumps) {
                ZyanU64 target = 0;
                if (operands[0].type != ZYDIS_OPERAND_TYPE_IMMEDIATE ||
                    !ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&in, &operands[0], at, &target))) {
                    return std::nullopt;  // an indirect jump or call: where it goes, the code does not say
                }
                work.push_back(static_cast<std::uintptr_t>(target));
            }
            if (category == ZYDIS_CATEGORY_RET || category == ZYDIS_CATEGORY_UNCOND_BR ||
                in.mnemonic == ZYDIS_MNEMONIC_UD2 || in.mnemonic == ZYDIS_MNEMONIC_INT3) {
                break;
            }
            at += in.length;
        }
    }
    Digest digest;
    for (const auto& [at, length] : lengths) digest.add(reinterpret_cast<const void*>(at), length);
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
