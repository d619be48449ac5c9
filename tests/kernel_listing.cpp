#include "kernel_listing.h"

#include <Zydis/Zydis.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "roles.h"

namespace {

std::string xmm(int number) { return "xmm" + std::to_string(number); }
std::string zmm(int number) { return "zmm" + std::to_string(number); }
std::string gpr32(int number) {
    static const std::array<const char*, 3> names{"eax", "ecx", "edx"};
    return names.at(static_cast<std::size_t>(number));
}

const std::map<std::string, std::string>& role_registers() {
    static const std::map<std::string, std::string> roles{
        {"X", xmm(ROLE_X_XMM)},       {"T", xmm(ROLE_T_XMM)},
        {"U", xmm(ROLE_U_XMM)},       {"M", xmm(ROLE_M_XMM)},
        {"K127", xmm(ROLE_K127_XMM)}, {"K31", xmm(ROLE_K31_XMM)},
        {"K1023", xmm(ROLE_K1023_XMM)}, {"K158", xmm(ROLE_K158_XMM)},
        {"KNIB_LO", xmm(ROLE_KNIB_LO_XMM)}, {"KNIB_HI", xmm(ROLE_KNIB_HI_XMM)},
        {"KBYTE_POS", xmm(ROLE_KBYTE_POS_XMM)},
        {"ZX", zmm(ROLE_ZX_ZMM)},     {"ZT", zmm(ROLE_ZT_ZMM)},
        {"ZK127", zmm(ROLE_ZK127_ZMM)}, {"ZK31", zmm(ROLE_ZK31_ZMM)},
        {"A", gpr32(ROLE_A_GPR)},
        {"S", gpr32(ROLE_S_GPR)},     {"C", gpr32(ROLE_C_GPR)},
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

    // The instruction at `address` as text, and its length; empty text when
    // the bytes do not decode.
    std::string decode(std::uint64_t address, unsigned* length) {
        *length = 0;
        if (!contains(address, 1)) return {};
        ZydisDecodedInstruction instruction;
        ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
        const std::size_t available = image_.size - (address - image_.address);
        if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder_, at(address), available, &instruction,
                                                 operands))) {
            return {};
        }
        char text[256];
        if (!ZYAN_SUCCESS(ZydisFormatterFormatInstruction(
                &formatter_, &instruction, operands, instruction.operand_count_visible, text,
                sizeof text, address, &names_))) {
            return {};
        }
        *length = instruction.length;
        return text;
    }

private:
    const CodeImage& image_;
    ZydisDecoder decoder_{};
    ZydisFormatter formatter_{};
    SymbolNames names_;
};

std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Decodes the expected instructions one after another from `*address`,
// advancing it; reports each mismatch.
void expect_instructions(Disassembler& code, std::uint64_t* address,
                         const std::vector<std::string>& expected, const std::string& where,
                         std::vector<std::string>* problems) {
    for (const std::string& line : expected) {
        unsigned length = 0;
        const std::string found = code.decode(*address, &length);
        const std::string wanted = with_registers(line);
        if (found != wanted) {
            problems->push_back(where + " at " + hex(*address) + ": expected \"" + wanted +
                                "\", found \"" + found + "\"");
            if (length == 0) return;
        }
        *address += length;
    }
}

}  // namespace

std::string with_words(const std::string& text, const std::map<std::string, std::string>& words) {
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
    std::vector<std::string> prologue = shape.preamble;
    prologue.push_back("mov C, " + std::to_string(shape.iterations));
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
    for (unsigned copy = 1; copy < shape.copies; ++copy) {
        if (!code.contains(address, step_bytes) ||
            std::memcmp(code.at(address), code.at(loop_head), step_bytes) != 0) {
            problems.push_back(shape.name + ": step copy " + std::to_string(copy + 1) +
                               " differs from the first");
            return problems;
        }
        address += step_bytes;
    }

    std::vector<std::string> tail{"sub C, 1", "jnz loop_head"};
    tail.insert(tail.end(), shape.epilogue.begin(), shape.epilogue.end());
    tail.insert(tail.end(), {"mov eax, " + std::to_string(shape.returns), "ret"});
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
