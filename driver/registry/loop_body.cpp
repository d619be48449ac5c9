#include "loop_body.h"

#include <map>
#include <mutex>

#include <algorithm>

#ifdef BSR_HAVE_ZYDIS
#include <Zydis/Zydis.h>

#include <cstdint>
#include <map>
#include <vector>
#endif

std::string what_it_does(const Row& row) {
    if (row.origin != MethodOrigin::compiler || row.code == nullptr) return row.computes;
    // Decoded once per loop, however often a run asks.
    static std::mutex mutex;
    static std::map<const void*, std::string> known;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = known.find(row.code); found != known.end()) return found->second;
    const std::optional<LoopBody> body = decode_loop_body(row.code);
    std::string text = body ? std::string(row.computes) + ": " + body->text()
                            : std::string(row.computes) + (loop_decoding_built() ? ": no loop found" : "");
    return known.emplace(row.code, std::move(text)).first->second;
}

std::string LoopBody::text() const {
    const std::string what = scan.empty() ? "no bit-scan instruction" : scan;
    return what + (vectorised() ? ", vectorised (" + vectors + ")" : ", scalar");
}

#ifdef BSR_HAVE_ZYDIS

namespace {

constexpr std::uintptr_t loop_window = 4096;

struct DecodedBranching {
    ZydisMnemonic mnemonic;
    std::string name;
    unsigned vector_bits = 0;  // the widest vector register among its operands
    std::uintptr_t next = 0;
    std::uintptr_t branch = 0;  // a branch's target within the window; 0 for none
    bool ends = false;          // nothing follows it: ret, jmp, int3, ud2
    bool conditional = false;
};

// The mnemonics that scan for a bit, as far as compilers are known to
// emit them for bit_width and countl_zero, by the part of the name; psadbw
// sums the bytes of a population count, where the ones below the highest
// were smeared by shifts and counted (Clang's SSE2 loop).
bool scans_for_a_bit(const std::string& mnemonic) {
    for (const char* part : {"lzcnt", "bsr", "cvt", "shufb", "gf2p8", "popcnt", "getexp", "permb", "permi2b",
                             "permt2b", "sadbw"}) {
        if (mnemonic.find(part) != std::string::npos) return true;
    }
    return false;
}

std::map<std::uintptr_t, DecodedBranching> reachable_code(std::uintptr_t entry) {
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
    std::map<std::uintptr_t, DecodedBranching> code;
    std::vector<std::uintptr_t> work{entry};
    while (!work.empty()) {
        std::uintptr_t at = work.back();
        work.pop_back();
        while (at >= entry && at < entry + loop_window && code.count(at) == 0) {
            ZydisDecodedInstruction in;
            ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
            if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, reinterpret_cast<const void*>(at),
                                                     entry + loop_window - at, &in, operands))) {
                break;
            }
            DecodedBranching d{in.mnemonic, ZydisMnemonicGetString(in.mnemonic)};
            d.next = at + in.length;
            for (unsigned i = 0; i < in.operand_count_visible; ++i) {
                if (operands[i].type != ZYDIS_OPERAND_TYPE_REGISTER) continue;
                const ZydisRegisterClass c = ZydisRegisterGetClass(operands[i].reg.value);
                const unsigned bits = c == ZYDIS_REGCLASS_XMM ? 128 : c == ZYDIS_REGCLASS_YMM ? 256
                                      : c == ZYDIS_REGCLASS_ZMM ? 512 : 0;
                if (bits > d.vector_bits) d.vector_bits = bits;
            }
            const bool branch = in.meta.category == ZYDIS_CATEGORY_COND_BR ||
                                in.meta.category == ZYDIS_CATEGORY_UNCOND_BR;
            if (branch && operands[0].type == ZYDIS_OPERAND_TYPE_IMMEDIATE) {
                ZyanU64 target = 0;
                if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&in, &operands[0], at, &target)) &&
                    target >= entry && target < entry + loop_window) {
                    d.branch = static_cast<std::uintptr_t>(target);
                    work.push_back(d.branch);
                }
            }
            d.conditional = in.meta.category == ZYDIS_CATEGORY_COND_BR;
            d.ends = in.meta.category == ZYDIS_CATEGORY_RET || in.meta.category == ZYDIS_CATEGORY_UNCOND_BR ||
                     in.mnemonic == ZYDIS_MNEMONIC_INT3 || in.mnemonic == ZYDIS_MNEMONIC_UD2;
            code.emplace(at, d);
            if (d.ends) break;
            at = d.next;
        }
    }
    return code;
}

}  // namespace

std::optional<LoopBody> decode_loop_body(const void* function) {
    const auto entry = reinterpret_cast<std::uintptr_t>(function);
    const std::map<std::uintptr_t, DecodedBranching> code = reachable_code(entry);
    std::optional<LoopBody> best;
    unsigned best_bits = 0;
    for (const auto& [at, branch] : code) {
        // A loop's latch: a conditional branch backward. (An unconditional
        // one backward is a join of paths as often as a loop.)
        if (!branch.conditional || branch.branch == 0 || branch.branch > at) continue;
        LoopBody body;
        unsigned bits = 0;
        for (auto in = code.find(branch.branch); in != code.end() && in->first <= at; ++in) {
            ++body.instructions;
            bits = std::max(bits, in->second.vector_bits);
            if (body.scan.empty() && scans_for_a_bit(in->second.name)) body.scan = in->second.name;
        }
        if (best && (bits < best_bits || (bits == best_bits && body.instructions >= best->instructions))) continue;
        body.vectors = bits == 512 ? "zmm" : bits == 256 ? "ymm" : bits == 128 ? "xmm" : "";
        best = body;
        best_bits = bits;
    }
    return best;
}

bool loop_decoding_built() { return true; }

#else

std::optional<LoopBody> decode_loop_body(const void*) { return std::nullopt; }
bool loop_decoding_built() { return false; }

#endif
