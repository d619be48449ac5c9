#include "kernel_shapes.h"

#include <map>
#include <stdexcept>
#include <string>

namespace {
const std::vector<std::string> load_a{"mov A, [chain_start]"};
const std::vector<std::string> load_x{"movdqa X, [chain_start]"};
const std::vector<std::string> load_x_k127{"movdqa X, [chain_start]",
                                           "movdqa K127, [f32_exponent_bias]"};
const std::vector<std::string> load_x_k127_k31{"movdqa X, [chain_start]",
                                               "movdqa K127, [f32_exponent_bias]",
                                               "movdqa K31, [top_bit_index]"};
const std::vector<std::string> load_x_k1023{"movdqa X, [chain_start]",
                                            "movdqa K1023, [f64_exponent_bias]"};

std::vector<std::string> insext_lanes(int lanes) {
    std::vector<std::string> step;
    for (int lane = 0; lane < lanes; ++lane) {
        const std::string n = std::to_string(lane);
        step.insert(step.end(), {"pextrd S, X, " + n, "bsr S, S", "pinsrd T, S, " + n});
    }
    step.push_back("paddd X, T");
    return step;
}
}  // namespace

const std::vector<KernelShape>& kernel_shapes() {
    static const std::vector<KernelShape> shapes{
        {"gpr_nothing", load_a, {"add A, S"}, 2},
        {"gpr_bsr", load_a, {"bsr S, A", "add A, S"}, 5},
        {"sse_nothing", load_x, {"paddd X, T"}, 4},
        {"sse_cvtdq2ps_only", load_x, {"cvtdq2ps T, X", "paddd X, T"}, 7},
        {"sse_cvtps2dq_only", {"pxor X, X"}, {"cvtps2dq T, X", "paddd X, T"}, 8},
        {"sse_cvtdq2ps_cvtps2dq", load_x, {"cvtdq2ps U, X", "cvtps2dq T, U", "paddd X, T"}, 11},
        {"sse_cvtdq2pd_only", load_x, {"cvtdq2pd T, X", "paddd X, T"}, 8},
        {"sse_insext_pbsrd", load_x, insext_lanes(4), 64},
        {"sse_insext_pbsrd_half", load_x, insext_lanes(2), 34},
        {"sse_cvtdq2ps_pbsrd_nocare", load_x_k127,
         {"cvtdq2ps T, X", "psrld T, 23", "psubd T, K127", "paddd X, T"}, 16},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse2", load_x_k127_k31,
         {"cvtdq2ps T, X", "psrld T, 23", "psubd T, K127", "movdqa U, X", "psrad U, 31",
          "por T, U", "pand T, K31", "paddd X, T"},
         33},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse41", load_x_k127_k31,
         {"cvtdq2ps T, X", "psrld T, 23", "psubd T, K127", "movdqa M, X", "psrad M, 31",
          "pblendvb T, K31" /* selector M = xmm0, implicit */, "paddd X, T"},
         30},
        {"sse_cvtdq2ps_pbsrd_roundcare", load_x_k127,
         {"movdqa U, X", "psrld U, 1", "pandn U, X", "cvtdq2ps T, U", "psrld T, 23",
          "psubd T, K127", "paddd X, T"},
         29},
        {"sse_cvtdq2ps_pbsrd_bothcare_sse41", load_x_k127_k31,
         {"movdqa U, X", "psrld U, 1", "pandn U, X", "cvtdq2ps T, U", "psrld T, 23",
          "psubd T, K127", "movdqa M, X", "psrad M, 31", "pblendvb T, K31" /* selector M = xmm0, implicit */, "paddd X, T"},
         43},
        {"sse_cvtdq2pd_pbsrd_nocare", load_x_k1023,
         {"pshufd T, X, 13" /* 0x0D */, "pshufd U, X, 8", "cvtdq2pd U, U", "psrlq U, 52",
          "psubd U, K1023", "cvtdq2pd T, T", "psrlq T, 52", "psubd T, K1023", "psllq T, 32",
          "por T, U", "paddd X, T"},
         49},
    };
    return shapes;
}

const std::vector<KernelShape>& modern_kernel_shapes() {
    static const std::vector<KernelShape> shapes{
        {"gpr_lzcnt", load_a, {"lzcnt S, A", "xor S, 31", "add A, S"}, 9},
        {"sse_cvtdq2ps_pbsrd_clampcare",
         {"movdqa X, [chain_start]", "movdqa K127, [f32_exponent_bias]",
          "movdqa K158, [clamp_exponent]"},
         {"movdqa U, X", "psrld U, 24", "pandn U, X", "cvtdq2ps T, U", "psrld T, 23",
          "pminsw T, K158", "psubd T, K127", "paddd X, T"},
         33},
        {"sse_pshufb_pbsrd",
         {"movdqa X, [chain_start]", "movdqa KNIB_LO, [low_nibble_scan]",
          "movdqa KNIB_HI, [high_nibble_scan]", "movdqa KBYTE_POS, [byte_below_top]"},
         {"movdqa U, X", "psrlw U, 4", "movdqa T, KNIB_HI", "pshufb T, U", "movdqa U, KNIB_LO",
          "pshufb U, X", "pmaxub T, U", "psubusb T, KBYTE_POS", "movdqa U, T", "pslld U, 16",
          "pmaxub T, U", "movdqa U, T", "pslld U, 8", "pmaxub T, U", "psrld T, 24", "paddd X, T"},
         70},
    };
    return shapes;
}

const std::vector<KernelShape>& avx512_kernel_shapes() {
    static const std::vector<std::string> load_zx{"vbroadcasti32x4 ZX, xmmword ptr [chain_start]"};
    static const std::vector<KernelShape> shapes{
        {"avx512_nothing", load_zx, {"vpaddd ZX, ZX, ZT"}, 6, {"vzeroupper"}},
        {"avx512_vplzcntd_pbsrd",
         {"vbroadcasti32x4 ZX, xmmword ptr [chain_start]", "vbroadcasti32x4 ZK31, xmmword ptr [top_bit_index]"},
         {"vplzcntd ZT, ZX", "vpsubd ZT, ZK31, ZT", "vpaddd ZX, ZX, ZT"},
         18,
         {"vzeroupper"}},
        {"avx512_vcvtudq2ps_pbsrd_rz",
         {"vbroadcasti32x4 ZX, xmmword ptr [chain_start]", "vbroadcasti32x4 ZK127, xmmword ptr [f32_exponent_bias]"},
         {"vcvtudq2ps ZT, ZX {rz-sae}", "vpsrld ZT, ZT, 23", "vpsubd ZT, ZT, ZK127",
          "vpaddd ZX, ZX, ZT"},
         25,
         {"vzeroupper"}},
    };
    return shapes;
}

namespace {

using Words = std::map<std::string, std::string>;

std::string vector_register(const char* bank, int n) { return bank + std::to_string(n); }

// `count` chains of `roles` registers each, numbered on from `first`.
std::vector<Words> chains_of(const char* bank, std::vector<std::string> roles, int first,
                             int count) {
    std::vector<Words> chains;
    int n = first;
    for (int c = 0; c < count; ++c) {
        Words chain;
        for (const std::string& role : roles) chain[role] = vector_register(bank, n++);
        chains.push_back(chain);
    }
    return chains;
}

const KernelShape& latency_shape(const std::string& name) {
    for (const auto* shapes : {&kernel_shapes(), &modern_kernel_shapes(), &avx512_kernel_shapes()}) {
        for (const KernelShape& shape : *shapes) {
            if (shape.name == name) return shape;
        }
    }
    throw std::out_of_range(name);
}

// The row's own step once per chain, its roles renamed by the chain and its
// constants by `constants`; the first load of the latency kernel once per
// chain, the others once.
KernelShape throughput_shape(const std::string& row, const std::vector<Words>& chains,
                             const Words& constants) {
    const KernelShape& latency = latency_shape(row);
    KernelShape shape{row + "_throughput", {}, {}, 0};
    for (const Words& chain : chains) shape.loads.push_back(with_words(latency.loads[0], chain));
    for (std::size_t i = 1; i < latency.loads.size(); ++i) {
        shape.loads.push_back(with_words(latency.loads[i], constants));
    }
    for (const Words& chain : chains) {
        Words roles = chain;
        roles.insert(constants.begin(), constants.end());
        for (const std::string& line : latency.step) shape.step.push_back(with_words(line, roles));
    }
    shape.preamble = {"push rbx", "push rbp", "push r12", "push r13", "push r14", "push r15"};
    shape.epilogue = latency.epilogue;  // VZEROUPPER in the AVX-512 rows
    shape.epilogue.insert(shape.epilogue.end(),
                          {"pop r15", "pop r14", "pop r13", "pop r12", "pop rbp", "pop rbx"});
    shape.iterations = 10000;
    shape.copies = 20;
    shape.returns = 200000 * static_cast<std::uint32_t>(chains.size());
    return shape;
}

std::vector<Words> gpr_chains(const std::vector<std::vector<std::string>>& registers,
                              const std::vector<std::string>& roles) {
    std::vector<Words> chains;
    for (const auto& chain : registers) {
        Words words;
        for (std::size_t i = 0; i < roles.size(); ++i) words[roles[i]] = chain[i];
        chains.push_back(words);
    }
    return chains;
}

}  // namespace

const std::vector<KernelShape>& throughput_kernel_shapes() {
    static const std::vector<KernelShape> shapes = [] {
        const auto xmm_pairs = [](int first, int count) { return chains_of("xmm", {"X", "T"}, first, count); };
        const auto xmm_triples = [](int first, int count) {
            return chains_of("xmm", {"X", "T", "U"}, first, count);
        };
        const std::vector<Words> a13 = gpr_chains(
            {{"edx"}, {"esi"}, {"edi"}, {"r8d"}, {"r9d"}, {"r10d"}, {"r11d"}, {"ebx"}, {"ebp"},
             {"r12d"}, {"r13d"}, {"r14d"}, {"r15d"}},
            {"A"});
        const std::vector<Words> as7 = gpr_chains({{"edx", "eax"}, {"esi", "edi"}, {"r8d", "r9d"},
                                                    {"r10d", "r11d"}, {"ebx", "ebp"},
                                                    {"r12d", "r13d"}, {"r14d", "r15d"}},
                                                   {"A", "S"});
        std::vector<Words> xts8 = xmm_pairs(0, 8);
        const char* insext_scratch[] = {"eax", "edx", "esi", "edi", "r8d", "r9d", "r10d", "r11d"};
        for (std::size_t c = 0; c < xts8.size(); ++c) xts8[c]["S"] = insext_scratch[c];
        const Words k127{{"K127", "xmm15"}}, k127_k31{{"K127", "xmm15"}, {"K31", "xmm14"}};
        return std::vector<KernelShape>{
            throughput_shape("gpr_nothing", a13, {{"S", "eax"}}),
            throughput_shape("gpr_bsr", as7, {}),
            throughput_shape("sse_nothing", chains_of("xmm", {"X"}, 0, 15), {{"T", "xmm15"}}),
            throughput_shape("sse_cvtdq2ps_only", xmm_pairs(0, 8), {}),
            throughput_shape("sse_cvtps2dq_only", xmm_pairs(0, 8), {}),
            throughput_shape("sse_cvtdq2ps_cvtps2dq", xmm_triples(0, 5), {}),
            throughput_shape("sse_cvtdq2pd_only", xmm_pairs(0, 8), {}),
            throughput_shape("sse_insext_pbsrd", xts8, {}),
            throughput_shape("sse_insext_pbsrd_half", xts8, {}),
            throughput_shape("sse_cvtdq2ps_pbsrd_nocare", xmm_pairs(0, 7), k127),
            throughput_shape("sse_cvtdq2ps_pbsrd_msbcare_sse2", xmm_triples(0, 4), k127_k31),
            throughput_shape("sse_cvtdq2ps_pbsrd_msbcare_sse41", xmm_pairs(1, 6), k127_k31),
            throughput_shape("sse_cvtdq2ps_pbsrd_roundcare", xmm_triples(0, 5), k127),
            throughput_shape("sse_cvtdq2ps_pbsrd_bothcare_sse41", xmm_triples(1, 4), k127_k31),
            throughput_shape("sse_cvtdq2pd_pbsrd_nocare", xmm_triples(0, 5), {{"K1023", "xmm15"}}),
            throughput_shape("gpr_lzcnt", as7, {}),
            throughput_shape("sse_cvtdq2ps_pbsrd_clampcare", xmm_triples(0, 4),
                             {{"K127", "xmm15"}, {"K158", "xmm14"}}),
            throughput_shape("sse_pshufb_pbsrd", xmm_triples(0, 4),
                             {{"KNIB_LO", "xmm15"}, {"KNIB_HI", "xmm14"}, {"KBYTE_POS", "xmm13"}}),
            throughput_shape("avx512_nothing", chains_of("zmm", {"ZX"}, 1, 31), {{"ZT", "zmm0"}}),
            throughput_shape("avx512_vplzcntd_pbsrd", chains_of("zmm", {"ZX", "ZT"}, 0, 15),
                             {{"ZK31", "zmm31"}}),
            throughput_shape("avx512_vcvtudq2ps_pbsrd_rz", chains_of("zmm", {"ZX", "ZT"}, 0, 15),
                             {{"ZK127", "zmm31"}}),
        };
    }();
    return shapes;
}
