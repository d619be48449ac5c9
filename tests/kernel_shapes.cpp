#include "kernel_shapes.h"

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
