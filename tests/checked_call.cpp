#include "checked_call.h"

MachineState zero_seed() {
    MachineState state{};
    state.mxcsr = default_mxcsr;
    return state;
}

MachineState pattern_seed() {
    MachineState state{};
    for (std::uint32_t r = 0; r < 16; ++r) {
        state.gpr[r] = 0x0101010101010101ULL * (0x10 + r) + 0x0C;
    }
    for (std::uint32_t r = 0; r < 32; ++r) {
        for (std::uint32_t lane = 0; lane < 16; ++lane) {
            state.zmm[r][lane] = 0x9E3779B9U * (16 * r + lane + 1);
        }
    }
    for (std::uint32_t r = 0; r < 16; ++r) {
        for (std::uint32_t lane = 0; lane < 4; ++lane) state.xmm[r][lane] = state.zmm[r][lane];
    }
    for (std::uint32_t k = 0; k < 8; ++k) state.k[k] = 0x1111U * (k + 1);
    state.mxcsr = default_mxcsr;
    return state;
}
