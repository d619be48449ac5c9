#include "kernel_listing.h"

#include <Zydis/Zydis.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kernels/roles.h"

namespace {

std::string xmm(int number) { return "xmm" + std::to_string(number); }

// The constants' registers as the assembler assigns them (asm_support.inc),
// worked out again here from rows.def and shapes.def: in the order the
// constants are declared, the first of 5, 4 and 0 that no constant
// assigned before it takes in a row they share, and not 0 in a row whose
// step writes M.
int constant_register(const std::string& constant) {
    struct RowConstants {
        bool uses_m;
        std::vector<std::string> names;
    };
    static const std::map<std::string, int> registers = [] {
        std::map<std::string, bool> uses_m;
#define SHAPE(name, arity, writes_m, shared_t) uses_m[#name] = writes_m != 0;
#include "kernels/shapes.def"
#undef SHAPE
        const auto names_of = [](std::string list) {  // "(a, b)"
            std::vector<std::string> names;
            std::string name;
            for (char c : list) {
                if (c == ',' || c == ')') {
                    if (!name.empty()) names.push_back(name);
                    name.clear();
                } else if (c != '(' && c != ' ') {
                    name += c;
                }
            }
            return names;
        };
        std::vector<RowConstants> rows;
        std::vector<std::string> order;
#define CONSTANT(name, ...) order.push_back(#name);
#define ROW(row, method, bank, lane_bits, needs, step, consts, shape, ...) \
    rows.push_back({uses_m.at(#shape), names_of(#consts)});
#include "kernels/rows.def"
#undef ROW
#undef CONSTANT
        std::map<std::string, int> assigned;
        for (const std::string& name : order) {
            std::set<int> taken;
            for (const RowConstants& row : rows) {
                if (std::find(row.names.begin(), row.names.end(), name) == row.names.end()) continue;
                for (const std::string& other : row.names) {
                    if (assigned.count(other) != 0) taken.insert(assigned[other]);
                }
                if (row.uses_m) taken.insert(ROLE_M_XMM);
            }
            for (int r : {5, 4, 0}) {
                if (taken.count(r) == 0) {
                    assigned[name] = r;
                    break;
                }
            }
        }
        return assigned;
    }();
    return registers.at(constant);
}
std::string gpr32(int number) {
    static const std::array<const char*, 3> names{"eax", "ecx", "edx"};
    return names.at(static_cast<std::size_t>(number));
}

const std::map<std::string, std::string>& role_registers() {
    static const std::map<std::string, std::string> roles{
        {"X", xmm(ROLE_X_XMM)},  {"T", xmm(ROLE_T_XMM)},  {"U", xmm(ROLE_U_XMM)},
        {"M", xmm(ROLE_M_XMM)},  {"K127", xmm(constant_register("f32_exponent_bias"))},
        {"K31", xmm(constant_register("top_bit_index"))},
        {"K1023", xmm(constant_register("f64_exponent_bias"))},
        {"A", gpr32(ROLE_A_GPR)}, {"S", gpr32(ROLE_S_GPR)}, {"C", gpr32(ROLE_C_GPR)},
    };
    return roles;
}

struct SymbolNames {
    std::map<std::uint64_t, std::string> by_address;
};

ZydisFormatterFunc default_print_address_absolute = nullptr;

// Prints a known address by its symbol name, as a listing would.
ZyanStatus print_address_by_name(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                                 ZydisFormatterContext* context) {
    ZyanU64 address = 0;
    ZYAN_CHECK(ZydisCalcAbsoluteAddress(context->instruction, context->operand,
                                        context->runtime_address, &address));
    const auto* names = static_cast<const SymbolNames*>(context->user_data);
    const auto found = names->by_address.find(address);
    if (found == names->by_address.end()) {
        return default_print_address_absolute(formatter, buffer, context);
    }
    ZYAN_CHECK(ZydisFormatterBufferAppend(buffer, ZYDIS_TOKEN_SYMBOL));
    ZyanString* text = nullptr;
    ZYAN_CHECK(ZydisFormatterBufferGetString(buffer, &text));
    ZyanStringView name;
    ZYAN_CHECK(ZyanStringViewInsideBuffer(&name, found->second.c_str()));
    return ZyanStringAppend(text, &name);
}

class Disassembler {
public:
    explicit Disassembler(const CodeImage& image) : image_(image) {
        ZydisDecoderInit(&decoder_, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
        ZydisFormatterInit(&formatter_, ZYDIS_FORMATTER_STYLE_INTEL);
        ZydisFormatterSetProperty(&formatter_, ZYDIS_FORMATTER_PROP_IMM_BASE,
                                  ZYDIS_NUMERIC_BASE_DEC);
        ZydisFormatterSetProperty(&formatter_, ZYDIS_FORMATTER_PROP_IMM_PADDING,
                                  ZYDIS_PADDING_DISABLED);
        default_print_address_absolute = print_address_by_name;
        ZydisFormatterSetHook(&formatter_, ZYDIS_FORMATTER_FUNC_PRINT_ADDRESS_ABS,
                              const_cast<const void**>(reinterpret_cast<void**>(&default_print_address_absolute)));
        for (const auto& [name, address] : image.symbols) names_.by_address[address] = name;
    }

    void name_address(std::uint64_t address, const std::string& name) {
        names_.by_address[address] = name;
    }

    bool contains(std::uint64_t address, std::size_t length) const {
        return address >= image_.address && address - image_.address + length <= image_.size;
    }

    const std::uint8_t* at(std::uint64_t address) const {
        return image_.bytes + (address - image_.address);
    }

    Instruction decode(std::uint64_t address) {
        Instruction in;
        in.address = address;
        if (!contains(address, 1)) return in;
        ZydisDecodedInstruction instruction;
        ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
        const std::size_t available = image_.size - (address - image_.address);
        if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder_, at(address), available, &instruction,
                                                 operands))) {
            return in;
        }
        char text[256];
        if (!ZYAN_SUCCESS(ZydisFormatterFormatInstruction(
                &formatter_, &instruction, operands, instruction.operand_count_visible, text,
                sizeof text, address, &names_))) {
            return in;
        }
        in.length = instruction.length;
        in.text = text;
        in.mnemonic = ZydisMnemonicGetString(instruction.mnemonic);
        in.isa_set = ZydisISASetGetString(instruction.meta.isa_set);
        in.call = instruction.meta.category == ZYDIS_CATEGORY_CALL;
        in.ret = instruction.meta.category == ZYDIS_CATEGORY_RET;
        in.jump = instruction.meta.category == ZYDIS_CATEGORY_UNCOND_BR;
        in.conditional = instruction.meta.category == ZYDIS_CATEGORY_COND_BR;
        in.idiom = is_idiom(instruction, operands);
        for (ZyanU8 i = 0; i < instruction.operand_count; ++i) {
            const ZydisDecodedOperand& op = operands[i];
            if (op.type == ZYDIS_OPERAND_TYPE_MEMORY) {
                // LEA computes an address, it touches no memory.
                if (instruction.mnemonic != ZYDIS_MNEMONIC_LEA) in.memory = true;
                for (ZydisRegister r : {op.mem.base, op.mem.index}) note_read(&in, r);
            } else if (op.type == ZYDIS_OPERAND_TYPE_REGISTER) {
                if (op.actions & ZYDIS_OPERAND_ACTION_MASK_READ) note_read(&in, op.reg.value);
                if (op.actions & ZYDIS_OPERAND_ACTION_CONDWRITE) {
                    note_read(&in, op.reg.value);
                    if (tracked(op.reg.value)) in.conditional_writes.insert(enclosing(op.reg.value));
                }
                if (op.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) note_write(&in, op.reg.value);
            } else if (op.type == ZYDIS_OPERAND_TYPE_IMMEDIATE && op.imm.is_relative &&
                       instruction.meta.branch_type != ZYDIS_BRANCH_TYPE_NONE) {
                ZyanU64 target = 0;
                if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&instruction, &op, address, &target))) {
                    in.branch_target = target;
                }
            }
        }
        return in;
    }

private:
    // The zero and ones idioms: a register-only instruction whose source
    // registers are all one register, of a kind that gives 0 or all ones
    // for any value of it.
    static bool is_idiom(const ZydisDecodedInstruction& instruction, const ZydisDecodedOperand* operands) {
        switch (instruction.mnemonic) {
            case ZYDIS_MNEMONIC_XOR: case ZYDIS_MNEMONIC_SUB: case ZYDIS_MNEMONIC_PXOR:
            case ZYDIS_MNEMONIC_XORPS: case ZYDIS_MNEMONIC_XORPD: case ZYDIS_MNEMONIC_VPXOR:
            case ZYDIS_MNEMONIC_VPXORD: case ZYDIS_MNEMONIC_VPXORQ: case ZYDIS_MNEMONIC_VXORPS:
            case ZYDIS_MNEMONIC_VXORPD: case ZYDIS_MNEMONIC_PSUBB: case ZYDIS_MNEMONIC_PSUBW:
            case ZYDIS_MNEMONIC_PSUBD: case ZYDIS_MNEMONIC_PSUBQ: case ZYDIS_MNEMONIC_VPSUBB:
            case ZYDIS_MNEMONIC_VPSUBW: case ZYDIS_MNEMONIC_VPSUBD: case ZYDIS_MNEMONIC_VPSUBQ:
            case ZYDIS_MNEMONIC_PCMPEQB: case ZYDIS_MNEMONIC_PCMPEQW: case ZYDIS_MNEMONIC_PCMPEQD:
            case ZYDIS_MNEMONIC_PCMPEQQ: case ZYDIS_MNEMONIC_VPCMPEQB: case ZYDIS_MNEMONIC_VPCMPEQW:
            case ZYDIS_MNEMONIC_VPCMPEQD: case ZYDIS_MNEMONIC_VPCMPEQQ: case ZYDIS_MNEMONIC_KXORW:
            case ZYDIS_MNEMONIC_KXORB: case ZYDIS_MNEMONIC_KXORD: case ZYDIS_MNEMONIC_KXORQ:
            case ZYDIS_MNEMONIC_KXNORW: case ZYDIS_MNEMONIC_KXNORB: case ZYDIS_MNEMONIC_KXNORD:
            case ZYDIS_MNEMONIC_KXNORQ:
                break;
            case ZYDIS_MNEMONIC_VPTERNLOGD: case ZYDIS_MNEMONIC_VPTERNLOGQ: {
                const ZydisDecodedOperand& imm = operands[instruction.operand_count_visible - 1];
                if (imm.type != ZYDIS_OPERAND_TYPE_IMMEDIATE || (imm.imm.value.u != 0xFF && imm.imm.value.u != 0)) {
                    return false;
                }
                break;
            }
            default:
                return false;
        }
        // Every visible register operand but the destination, one register.
        ZydisRegister source = ZYDIS_REGISTER_NONE;
        for (ZyanU8 i = 1; i < instruction.operand_count_visible; ++i) {
            const ZydisDecodedOperand& op = operands[i];
            if (op.type == ZYDIS_OPERAND_TYPE_MEMORY) return false;
            if (op.type != ZYDIS_OPERAND_TYPE_REGISTER) continue;
            // An EVEX instruction's mask (k0: none) is not a source.
            if (ZydisRegisterGetClass(op.reg.value) == ZYDIS_REGCLASS_MASK &&
                ZydisRegisterGetClass(operands[0].reg.value) != ZYDIS_REGCLASS_MASK) {
                continue;
            }
            if (source != ZYDIS_REGISTER_NONE && op.reg.value != source) return false;
            source = op.reg.value;
        }
        const bool two_operand = instruction.operand_count_visible == 2 ||
                                 (instruction.operand_count_visible == 3 &&
                                  operands[2].type == ZYDIS_OPERAND_TYPE_IMMEDIATE);
        // A vector compare into a mask register is no idiom: its mask is
        // all ones, but the masked form reads the mask.
        if (operands[0].type != ZYDIS_OPERAND_TYPE_REGISTER) return false;
        if (ZydisRegisterGetClass(operands[0].reg.value) == ZYDIS_REGCLASS_MASK &&
            instruction.mnemonic != ZYDIS_MNEMONIC_KXORW && instruction.mnemonic != ZYDIS_MNEMONIC_KXORB &&
            instruction.mnemonic != ZYDIS_MNEMONIC_KXORD && instruction.mnemonic != ZYDIS_MNEMONIC_KXORQ &&
            instruction.mnemonic != ZYDIS_MNEMONIC_KXNORW && instruction.mnemonic != ZYDIS_MNEMONIC_KXNORB &&
            instruction.mnemonic != ZYDIS_MNEMONIC_KXNORD && instruction.mnemonic != ZYDIS_MNEMONIC_KXNORQ) {
            return false;
        }
        return source != ZYDIS_REGISTER_NONE && (!two_operand || operands[0].reg.value == source);
    }

    static ZydisRegister enclosing(ZydisRegister r) {
        const ZydisRegister largest = ZydisRegisterGetLargestEnclosing(ZYDIS_MACHINE_MODE_LONG_64, r);
        return largest == ZYDIS_REGISTER_NONE ? r : largest;  // a mask register is its own
    }
    static bool tracked(ZydisRegister r) {
        if (r == ZYDIS_REGISTER_NONE) return false;
        const ZydisRegisterClass c = ZydisRegisterGetClass(r);
        return c == ZYDIS_REGCLASS_GPR8 || c == ZYDIS_REGCLASS_GPR16 ||
               c == ZYDIS_REGCLASS_GPR32 || c == ZYDIS_REGCLASS_GPR64 ||
               c == ZYDIS_REGCLASS_XMM || c == ZYDIS_REGCLASS_YMM || c == ZYDIS_REGCLASS_ZMM ||
               c == ZYDIS_REGCLASS_MASK;
    }
    static void note_read(Instruction* in, ZydisRegister r) {
        // k0 as an EVEX instruction's mask is no mask at all.
        if (r == ZYDIS_REGISTER_K0) return;
        if (tracked(r) && r != ZYDIS_REGISTER_RSP) in->reads.insert(enclosing(r));
    }
    static void note_write(Instruction* in, ZydisRegister r) {
        if (tracked(r) && r != ZYDIS_REGISTER_RSP) in->writes.insert(enclosing(r));
    }

    const CodeImage& image_;
    ZydisDecoder decoder_{};
    ZydisFormatter formatter_{};
    SymbolNames names_;
};

// Decodes the expected instructions one after another from `*address`,
// advancing it; reports each mismatch.
void expect_instructions(Disassembler& code, std::uint64_t* address,
                         const std::vector<std::string>& expected, const std::string& where,
                         std::vector<std::string>* problems) {
    for (const std::string& line : expected) {
        const Instruction found = code.decode(*address);
        const std::string wanted = with_registers(line);
        if (found.text != wanted) {
            problems->push_back(where + " at " + hex(*address) + ": expected \"" + wanted +
                                "\", found \"" + found.text + "\"");
            if (found.length == 0) return;
        }
        *address += found.length;
    }
}

}  // namespace

Instruction decode_at(const CodeImage& image, std::uint64_t address) {
    return Disassembler(image).decode(address);
}

std::map<std::uint64_t, Instruction> decode_reachable(const CodeImage& image, std::uint64_t address,
                                                      std::vector<std::string>* problems) {
    Disassembler code(image);
    std::map<std::uint64_t, Instruction> reached;
    std::vector<std::uint64_t> to_decode{address};
    while (!to_decode.empty()) {
        std::uint64_t at = to_decode.back();
        to_decode.pop_back();
        while (reached.count(at) == 0) {
            const Instruction in = code.decode(at);
            reached[at] = in;
            if (in.length == 0) {
                problems->push_back("bytes that do not decode at " + hex(at));
                break;
            }
            if (in.ret) break;
            if ((in.jump || in.conditional) && !in.branch_target) {
                problems->push_back("an indirect jump at " + hex(at) + ": " + in.text);
                break;
            }
            if (in.branch_target) to_decode.push_back(*in.branch_target);
            if (in.jump) break;
            at += in.length;
        }
    }
    return reached;
}

std::vector<Instruction> decode_until_ret(const CodeImage& image, std::uint64_t address) {
    Disassembler code(image);
    std::vector<Instruction> listing;
    for (;;) {
        listing.push_back(code.decode(address));
        const Instruction& in = listing.back();
        if (in.length == 0 || in.ret) return listing;
        address += in.length;
    }
}

Features needs_of_isa_set(const std::string& isa_set) {
    // Base x86-64 (SSE and SSE2 included: every x86-64 has them, and the
    // rows name SSE2 only where they use vectors).
    static const std::map<std::string, Features> plain{
        {"I86", 0}, {"I186", 0}, {"I286REAL", 0}, {"I386", 0}, {"I486REAL", 0}, {"I486", 0},
        {"PENTIUMREAL", 0}, {"LONGMODE", 0}, {"CMOV", 0}, {"PPRO", 0},
        {"SSE", feature::sse2}, {"SSE2", feature::sse2}, {"SSE3", feature::sse3},
        {"SSSE3", feature::ssse3}, {"SSE4", feature::sse41}, {"SSE42", feature::sse42},
        {"AVX", feature::avx}, {"AVX2", feature::avx2}, {"LZCNT", feature::lzcnt},
        {"BMI1", feature::bmi1}, {"BMI2", feature::bmi2}, {"FMA", feature::fma},
        {"POPCNT", feature::popcnt}, {"GFNI", feature::gfni}, {"AVX_GFNI", feature::gfni | feature::avx}};
    if (const auto found = plain.find(isa_set); found != plain.end()) return found->second;
    // AVX512<EXT>_<128|256|512|SCALAR|KOP>: the extension, and VL below 512 bits.
    static const std::map<std::string, Features> avx512{
        {"F", feature::avx512f},   {"CD", feature::avx512cd}, {"BW", feature::avx512bw},
        {"DQ", feature::avx512dq}, {"_VBMI", feature::avx512vbmi}, {"_GFNI", feature::gfni},
        {"_BITALG", feature::avx512bitalg}};
    if (isa_set.rfind("AVX512", 0) == 0) {
        const std::size_t underscore = isa_set.rfind('_');
        const auto found = avx512.find(isa_set.substr(6, underscore - 6));
        if (found == avx512.end()) return feature::unknown;
        const std::string width = isa_set.substr(underscore + 1);
        const Features vl = width == "128" || width == "256" ? feature::avx512vl : 0;
        return found->second | feature::avx512f | vl;
    }
    return feature::unknown;
}

std::string register_name(int reg) {
    return ZydisRegisterGetString(static_cast<ZydisRegister>(reg));
}

static std::string with_words(const std::string& text,
                              const std::map<std::string, std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_') {
            std::size_t j = i;
            while (j < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) {
                ++j;
            }
            const std::string word = text.substr(i, j - i);
            const auto found = words.find(word);
            out += found == words.end() ? word : found->second;
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string with_registers(const std::string& role_text) {
    return with_words(role_text, role_registers());
}

std::vector<std::string> check_kernel(const CodeImage& image, const KernelShape& shape,
                                      std::uint64_t* end) {
    std::vector<std::string> problems;
    *end = 0;
    const auto symbol = image.symbols.find(shape.name);
    if (symbol == image.symbols.end()) return {shape.name + ": no such symbol"};
    std::uint64_t address = symbol->second;
    if (address % 64 != 0) problems.push_back(shape.name + ": entry not 64-byte aligned");

    Disassembler code(image);
    std::vector<std::string> prologue{"mov C, 1000"};
    prologue.insert(prologue.end(), shape.loads.begin(), shape.loads.end());
    expect_instructions(code, &address, prologue, shape.name + " prologue", &problems);
    if (!problems.empty()) return problems;

    const std::uint64_t loop_head = address;
    code.name_address(loop_head, "loop_head");
    expect_instructions(code, &address, shape.step, shape.name + " step", &problems);
    if (!problems.empty()) return problems;
    const std::uint64_t step_bytes = address - loop_head;
    if (shape.step_bytes != 0 && step_bytes != shape.step_bytes) {
        problems.push_back(shape.name + ": step is " + std::to_string(step_bytes) +
                           " bytes, expected " + std::to_string(shape.step_bytes));
    }
    for (unsigned copy = 1; copy < 200; ++copy) {
        if (!code.contains(address, step_bytes) ||
            std::memcmp(code.at(address), code.at(loop_head), step_bytes) != 0) {
            problems.push_back(shape.name + ": step copy " + std::to_string(copy + 1) +
                               " differs from the first");
            return problems;
        }
        address += step_bytes;
    }

    const std::vector<std::string> tail{"sub C, 1", "jnz loop_head", "mov eax, 200000", "ret"};
    expect_instructions(code, &address, tail, shape.name + " loop control and epilogue",
                        &problems);
    if (!problems.empty()) return problems;

    const std::uint64_t boundary = (address + 63) / 64 * 64;
    for (; address < boundary; ++address) {
        if (!code.contains(address, 1) || *code.at(address) != 0x90) {
            problems.push_back(shape.name + ": fill byte at " + hex(address) + " is not 0x90");
            return problems;
        }
    }
    *end = boundary;
    return problems;
}

std::vector<std::string> check_layout(const CodeImage& image,
                                      const std::vector<KernelShape>& kernels_in_order) {
    static const std::uint8_t block[64] = {
        0x02, 0, 0, 0, 0x05, 0, 0, 0, 0x09, 0, 0, 0, 0x0B, 0, 0, 0,  // chain_start
        0x1F, 0, 0, 0, 0x1F, 0, 0, 0, 0x1F, 0, 0, 0, 0x1F, 0, 0, 0,  // top_bit_index
        0x7F, 0, 0, 0, 0x7F, 0, 0, 0, 0x7F, 0, 0, 0, 0x7F, 0, 0, 0,  // f32_exponent_bias
        0xFF, 0x03, 0, 0, 0, 0, 0, 0, 0xFF, 0x03, 0, 0, 0, 0, 0, 0,  // f64_exponent_bias
    };
    static const std::array<const char*, 4> vectors{"chain_start", "top_bit_index",
                                                    "f32_exponent_bias", "f64_exponent_bias"};
    std::vector<std::string> problems;
    const auto symbol = [&](const std::string& name) -> std::uint64_t {
        const auto found = image.symbols.find(name);
        if (found != image.symbols.end()) return found->second;
        problems.push_back(name + ": no such symbol");
        return 0;
    };

    const std::uint64_t block_address = symbol("chain_start");
    if (block_address % 64 != 0) problems.push_back("constant block not 64-byte aligned");
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        if (symbol(vectors[i]) != block_address + 16 * i) {
            problems.push_back(std::string(vectors[i]) + " is not at block + " +
                               std::to_string(16 * i));
        }
    }
    Disassembler code(image);
    if (!code.contains(block_address, sizeof block) ||
        std::memcmp(code.at(block_address), block, sizeof block) != 0) {
        problems.push_back("constant block bytes differ");
    }

    std::uint64_t expected_entry = block_address + sizeof block;
    for (const KernelShape& shape : kernels_in_order) {
        if (symbol(shape.name) != expected_entry) {
            problems.push_back(shape.name + " is not at " + hex(expected_entry));
        }
        std::uint64_t end = 0;
        for (const std::string& problem : check_kernel(image, shape, &end)) {
            problems.push_back(problem);
        }
        if (end == 0) break;
        expected_entry = end;
    }
    return problems;
}

std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}
