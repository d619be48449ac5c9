#include "kernel_properties.h"

#include <Zydis/Zydis.h>

#include <algorithm>
#include <cstring>

#include "bsr/loop_counts.h"
#include "kernels/roles.h"

namespace {

// The feedback addition of the row's lane width: ADD in general
// registers, PADDB/W/D/Q (VPADD... in VEX and EVEX) in vectors.
std::string feedback_mnemonic(const Row& row) {
    if (!row.bank->vector()) return "add";
    const char suffix = row.lane_bits == 8 ? 'b' : row.lane_bits == 16 ? 'w' : row.lane_bits == 64 ? 'q' : 'd';
    return std::string(row.bank->vex_or_evex() ? "vpadd" : "padd") + suffix;
}

std::uint64_t symbol(const CodeImage& image, const std::string& name,
                     std::vector<std::string>* problems) {
    const auto found = image.symbols.find(name);
    if (found != image.symbols.end()) return found->second;
    problems->push_back(name + ": no such symbol");
    return 0;
}

// From the end of a kernel's RET to the next 64-byte boundary: NOPs only.
void expect_nop_fill(const CodeImage& image, const std::string& name, std::uint64_t end,
                     std::vector<std::string>* problems) {
    for (std::uint64_t a = end; a % 64 != 0; ++a) {
        if (a < image.address || a - image.address >= image.size ||
            image.bytes[a - image.address] != 0x90) {
            problems->push_back(name + ": fill byte at " + hex(a) + " is not 0x90");
            return;
        }
    }
}

std::vector<std::string> texts(const std::vector<Instruction>& listing) {
    std::vector<std::string> out;
    for (const Instruction& in : listing) out.push_back(in.text);
    return out;
}

std::vector<std::string> mnemonics(const std::vector<Instruction>& listing) {
    std::vector<std::string> out;
    for (const Instruction& in : listing) out.push_back(in.mnemonic);
    return out;
}

// What a kernel does after its loop: the loop control, VZEROUPPER where
// the code is VEX or EVEX, the saves restored, the count, RET.
void expect_after(const std::string& name, const std::vector<Instruction>& after,
                  std::vector<std::string> restores, const Bank& bank, std::uint32_t count,
                  std::vector<std::string>* problems) {
    std::vector<std::string> expected{"sub ecx, 1", "jnz"};
    if (bank.vex_or_evex()) expected.push_back("vzeroupper");
    expected.insert(expected.end(), restores.begin(), restores.end());
    expected.insert(expected.end(), {"mov eax, " + std::to_string(count), "ret"});
    std::vector<std::string> found = texts(after);
    if (found.size() > 1) found[1] = found[1].substr(0, 3);  // the branch, wherever it goes
    if (found != expected) {
        std::string list;
        for (const std::string& t : found) list += " | " + t;
        problems->push_back(name + ": after the loop:" + list);
    }
}

// Loads from the constant block (or the constants after it), or a zeroing:
// the only instructions a prologue has besides the saves and the count.
bool loads_or_zeroes(const Instruction& in) {
    if (in.memory) return in.text.find("[rip") == std::string::npos;  // by symbol name
    return in.mnemonic == "pxor" && in.reads.size() == 1 && in.writes == in.reads;
}

// The registers that a slice of code reads before it writes them: what it
// carries in.
std::set<int> carried_in(const std::vector<Instruction>& slice) {
    std::set<int> written, carried;
    for (const Instruction& in : slice) {
        for (int r : in.reads) {
            if (written.count(r) == 0) carried.insert(r);
        }
        written.insert(in.writes.begin(), in.writes.end());
    }
    return carried;
}

std::set<int> written_by(const std::vector<Instruction>& slice) {
    std::set<int> written;
    for (const Instruction& in : slice) written.insert(in.writes.begin(), in.writes.end());
    return written;
}

// What a throughput kernel saves before its loop, in order, and restores
// after it, under each convention.
struct SavedRegisters {
    std::vector<std::string> save, restore;
};
SavedRegisters saves_of(const Bank& bank, bool windows) {
    SavedRegisters s;
    if (bank.saves == Saves::gprs) {
        s.save = {"push rbx", "push rbp", "push r12", "push r13", "push r14", "push r15"};
        if (windows) s.save.insert(s.save.end(), {"push rsi", "push rdi"});
        for (auto it = s.save.rbegin(); it != s.save.rend(); ++it) s.restore.push_back("pop" + it->substr(4));
    } else if (windows) {
        s.save.push_back("sub rsp, 168");
        for (int n = 6; n <= 15; ++n) {
            char slot[16];
            std::snprintf(slot, sizeof slot, n == 6 ? "[rsp]" : "[rsp+0x%X]", 16 * (n - 6));
            s.save.push_back(std::string("movdqu ") + slot + ", xmm" + std::to_string(n));
            s.restore.push_back("movdqu xmm" + std::to_string(n) + ", " + slot);
        }
        s.restore.push_back("add rsp, 168");
    }
    return s;
}

// Before a throughput kernel's loop: the saves, the count, the loads.
void expect_saves_and_loads(const std::string& name, const std::vector<Instruction>& before,
                            const std::vector<std::string>& saves, std::vector<std::string>* problems) {
    std::vector<std::string> head = texts(before);
    if (head.size() < saves.size() + 1 ||
        !std::equal(saves.begin(), saves.end(), head.begin()) ||
        head[saves.size()] != "mov ecx, " + std::to_string(BSR_THROUGHPUT_ITERATIONS)) {
        problems->push_back(name + ": its saves and count are not as they should be");
    }
    for (std::size_t i = saves.size() + 1; i < before.size(); ++i) {
        if (!loads_or_zeroes(before[i])) problems->push_back(name + ": prologue has " + before[i].text);
    }
}

// A round is the latency step once per chain: the round cut into its
// `chain_count` chains; false where it is not that many steps long.
bool split_round(const std::string& name, const std::vector<Instruction>& round,
                 const std::vector<Instruction>& latency_step, std::size_t chain_count,
                 std::vector<std::vector<Instruction>>* chains, std::vector<std::string>* problems) {
    const std::size_t step = latency_step.size();
    if (round.size() != step * chain_count) {
        problems->push_back(name + ": a round has " + std::to_string(round.size()) +
                            " instructions, not " + std::to_string(chain_count) + " steps of " +
                            std::to_string(step));
        return false;
    }
    for (std::size_t c = 0; c < chain_count; ++c) {
        chains->emplace_back(round.begin() + static_cast<std::ptrdiff_t>(c * step),
                             round.begin() + static_cast<std::ptrdiff_t>((c + 1) * step));
        if (mnemonics(chains->back()) != mnemonics(latency_step)) {
            problems->push_back(name + ": chain " + std::to_string(c) + " does not run the latency step");
        }
    }
    return true;
}

// What a chain carries from one step to the next, no other chain writes
// (registers no chain writes are the shared constants).
void expect_chains_independent(const std::string& name, const std::vector<std::vector<Instruction>>& chains,
                               std::vector<std::string>* problems) {
    for (std::size_t c = 0; c < chains.size(); ++c) {
        for (int r : carried_in(chains[c])) {
            for (std::size_t other = 0; other < chains.size(); ++other) {
                if (other != c && written_by(chains[other]).count(r) != 0) {
                    problems->push_back(name + ": chain " + std::to_string(c) + " carries " +
                                        register_name(r) + ", which chain " +
                                        std::to_string(other) + " writes");
                }
            }
        }
    }
}

}  // namespace

int chain_register(const Row& row) {
    if (!row.bank->vector()) return ZYDIS_REGISTER_RDX;  // A = edx
    return ZYDIS_REGISTER_ZMM0 + ROLE_X_XMM + row.bank->role_offset();
}

std::vector<std::string> decode_loop_kernel(const CodeImage& image, std::uint64_t entry,
                                            unsigned copies, LoopKernel* kernel) {
    const std::vector<Instruction> listing = decode_until_ret(image, entry);
    if (listing.back().length == 0) return {"undecodable bytes at " + hex(listing.back().address)};
    // The loop control: SUB C, 1 and the one branch, back to the loop head.
    std::size_t branch = listing.size();
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing[i].branch_target && *listing[i].branch_target < listing[i].address) branch = i;
    }
    if (branch == listing.size() || branch == 0) return {"no loop"};
    const std::uint64_t head = *listing[branch].branch_target;
    const std::uint64_t control = listing[branch - 1].address;
    if ((control - head) % copies != 0) return {"the loop body is not " + std::to_string(copies) + " copies"};
    kernel->copy_bytes = (control - head) / copies;
    const std::uint8_t* first = image.bytes + (head - image.address);
    for (unsigned c = 1; c < copies; ++c) {
        if (std::memcmp(first, first + c * kernel->copy_bytes, kernel->copy_bytes) != 0) {
            return {"copy " + std::to_string(c + 1) + " of the loop body differs from the first"};
        }
    }
    kernel->before.clear();
    kernel->copy.clear();
    kernel->after.clear();
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const Instruction& in = listing[i];
        if (in.address < head) {
            kernel->before.push_back(in);
        } else if (in.address < head + kernel->copy_bytes) {
            kernel->copy.push_back(in);
        } else if (i >= branch - 1) {
            kernel->after.push_back(in);
        }
    }
    return {};
}

std::vector<std::string> latency_kernel_problems(const CodeImage& image, const Row& row) {
    std::vector<std::string> problems;
    const std::string name = row.name;
    const std::uint64_t entry = symbol(image, name, &problems);
    if (entry == 0) return problems;
    if (entry % 64 != 0) problems.push_back(name + ": entry not 64-byte aligned");
    LoopKernel k;
    for (const std::string& p : decode_loop_kernel(image, entry, BSR_STEPS_PER_ITERATION, &k)) {
        problems.push_back(name + ": " + p);
    }
    if (!problems.empty()) return problems;

    if (k.before.empty() || k.before[0].text != "mov ecx, 1000") {
        problems.push_back(name + ": does not start with mov ecx, 1000");
    }
    for (std::size_t i = 1; i < k.before.size(); ++i) {
        if (!loads_or_zeroes(k.before[i])) {
            problems.push_back(name + ": prologue has " + k.before[i].text);
        }
    }
    if (k.before.size() < 2 || (k.before[1].text.find("chain_start") == std::string::npos &&
                                k.before[1].mnemonic != "pxor")) {
        problems.push_back(name + ": the chain's start is not the first load");
    }
    for (const Instruction& in : k.copy) {
        if (in.memory || in.branch_target || in.call) {
            problems.push_back(name + ": its step has " + in.text);
        }
    }
    const Instruction& last = k.copy.back();
    if (last.writes.count(chain_register(row)) == 0 || last.mnemonic != feedback_mnemonic(row)) {
        problems.push_back(name + ": its step ends with " + last.text +
                           ", not the feedback addition into " + register_name(chain_register(row)));
    }
    expect_after(name, k.after, {}, *row.bank, BSR_STEPS_PER_CALL, &problems);
    expect_nop_fill(image, name, k.after.back().address + k.after.back().length, &problems);

    // The one-step entry runs the same bytes.
    const std::uint64_t once = symbol(image, "step_once_" + name, &problems);
    if (once != 0) {
        const std::vector<Instruction> entry_code = decode_until_ret(image, once);
        const std::uint64_t end = entry_code.back().address + entry_code.back().length;
        const std::uint8_t* step = image.bytes + (k.copy.front().address - image.address);
        const std::uint8_t* from = image.bytes + (once - image.address);
        const std::uint8_t* to = image.bytes + (end - image.address);
        if (std::search(from, to, step, step + k.copy_bytes) == to) {
            problems.push_back("step_once_" + name + " does not run the latency kernel's step");
        }
    }
    return problems;
}

std::vector<std::string> throughput_kernel_problems(const CodeImage& image, const Row& row,
                                                    bool windows) {
    std::vector<std::string> problems;
    const std::string name = std::string(row.name) + "_throughput";
    const std::uint64_t entry = symbol(image, name, &problems);
    const std::uint64_t latency_entry = symbol(image, row.name, &problems);
    if (!problems.empty()) return problems;
    if (entry % 64 != 0) problems.push_back(name + ": entry not 64-byte aligned");
    LoopKernel k, latency;
    for (const std::string& p : decode_loop_kernel(image, entry, BSR_ROUNDS_PER_ITERATION, &k)) {
        problems.push_back(name + ": " + p);
    }
    for (const std::string& p :
         decode_loop_kernel(image, latency_entry, BSR_STEPS_PER_ITERATION, &latency)) {
        problems.push_back(std::string(row.name) + ": " + p);
    }
    if (!problems.empty()) return problems;

    const SavedRegisters s = saves_of(*row.bank, windows);
    expect_saves_and_loads(name, k.before, s.save, &problems);
    std::vector<std::vector<Instruction>> chains;
    if (!split_round(name, k.copy, latency.copy, row.chains, &chains, &problems)) return problems;
    expect_chains_independent(name, chains, &problems);
    expect_after(name, k.after, s.restore, *row.bank, BSR_STEPS_PER_CALL * row.chains, &problems);
    expect_nop_fill(image, name, k.after.back().address + k.after.back().length, &problems);
    return problems;
}

std::vector<std::string> needs_problems(const CodeImage& image, const Row& row) {
    std::vector<std::string> problems;
    std::vector<std::string> entries{row.name, std::string(row.name) + "_throughput",
                                     std::string("step_once_") + row.name};
    if (row.scanner() != nullptr) entries.push_back(std::string("scan_") + row.name);
    if (row.array != nullptr) entries.push_back(std::string(row.name) + "_array");
    Features needs = 0;
    for (const std::string& entry : entries) {
        const std::uint64_t address = symbol(image, entry, &problems);
        if (address == 0) continue;
        for (const Instruction& in : decode_until_ret(image, address)) {
            const Features f = needs_of_isa_set(in.isa_set);
            if (f == feature::unknown) problems.push_back(entry + ": " + in.text + " is " + in.isa_set);
            needs |= f;
        }
    }
    if (with_implied(needs) != with_implied(row.needs)) {
        problems.push_back(std::string(row.name) + ": its instructions need " +
                           features_text(needs) + ", the row says " + features_text(row.needs));
    }
    return problems;
}
