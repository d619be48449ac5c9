// The banks of banks.def as constants, for the code that reads the
// registry's lines at compile time (the table of rows, its checks). Each
// bank is one object whatever file names it (inline variables).
#ifndef BSR_LATENCY_DRIVER_REGISTRY_BANK_TABLE_H
#define BSR_LATENCY_DRIVER_REGISTRY_BANK_TABLE_H

#include <initializer_list>

#include "bank.h"

#define BSR_UNPAREN(...) __VA_ARGS__

namespace bank_table {

inline constexpr Encoding GPR = Encoding::gpr, LEGACY = Encoding::legacy, VEX = Encoding::vex,
                          EVEX = Encoding::evex;
inline constexpr Saves GPRS = Saves::gprs, XMMS = Saves::xmms;

// The lane widths of a bank's lanes column, a bit each.
constexpr unsigned lanes_of(std::initializer_list<unsigned> widths) {
    unsigned mask = 0;
    for (unsigned bits : widths) mask |= Bank::lane_bit(bits);
    return mask;
}

#define BANK(name, domain, bits, encoding, needs, saves, lanes)                                  \
    inline constexpr Bank name{#name, #domain, bits, encoding,                                   \
                               [] { using namespace feature_token; return Features{needs}; }(), \
                               saves, lanes_of({BSR_UNPAREN lanes})};
#include "kernels/banks.def"
#undef BANK

inline constexpr const Bank* all[] = {
#define BANK(name, ...) &name,
#include "kernels/banks.def"
#undef BANK
};

}  // namespace bank_table

#endif
