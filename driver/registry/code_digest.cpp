#include "code_digest.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "driver/platform/digest.h"
#include "driver/platform/platform.h"

#ifdef BSR_HAVE_ZYDIS
#include "code_walk_zydis.h"

// The digest is of what the code does, not of where it sits: a branch's or
// call's displacement is taken as the place of its target in the walk, a
// RIP-relative operand's as the bytes it reads. So the same routine linked
// into two programs (bsr_exactness and bsr_atlas share one check cache)
// gives one digest, and a routine whose constant or branch differs
// another.
namespace {

std::optional<std::string> digest_of_routine(const void* entry) {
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
            const std::optional<std::uintptr_t> address = rip_relative_address(r, op);
            if (!address) return std::nullopt;
            digest.add(reinterpret_cast<const void*>(*address), (op.size + 7) / 8);
        }
    }
    return digest.text();
}

}  // namespace

// Code does not change while the process runs: each routine is walked
// once, however often a run asks (the quick atlas asks for every row's
// facts after every block).
std::optional<std::string> routine_digest(const void* entry) {
    static std::mutex mutex;
    static std::map<const void*, std::optional<std::string>> known;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (const auto found = known.find(entry); found != known.end()) return found->second;
    }
    std::optional<std::string> digest = digest_of_routine(entry);
    const std::lock_guard<std::mutex> lock(mutex);
    return known.emplace(entry, std::move(digest)).first->second;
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
