// The banks of banks.def as constants, for the code that reads the
// registry's lines at compile time (the table of rows, its checks). Each
// bank is one object whatever file names it (inline variables).
#ifndef BSR_LATENCY_DRIVER_REGISTRY_BANK_TABLE_H
#define BSR_LATENCY_DRIVER_REGISTRY_BANK_TABLE_H

#include "bank.h"

namespace bank_table {

inline constexpr Encoding GPR = Encoding::gpr, LEGACY = Encoding::legacy, VEX = Encoding::vex,
                          EVEX = Encoding::evex;
inline constexpr Saves GPRS = Saves::gprs, XMMS = Saves::xmms;

#define BANK(name, domain, bits, encoding, needs, saves)                                         \
    inline constexpr Bank name{#name, #domain, bits, encoding,                                   \
                               [] { using namespace feature_token; return Features{needs}; }(), \
                               saves};
#include "banks.def"
#undef BANK

inline constexpr const Bank* all[] = {
#define BANK(name, ...) &name,
#include "banks.def"
#undef BANK
};

}  // namespace bank_table

#endif
