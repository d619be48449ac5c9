#include "kernel_shapes.h"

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
