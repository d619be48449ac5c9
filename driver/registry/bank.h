// The register banks of banks.def, as C++ sees them: what a row's
// registers are, how they are encoded, what they need. Every property
// that differs between banks is read from the table; what follows from
// the encoding (how many registers, where the roles lie) is worked out
// here once.
#ifndef BSR_LATENCY_DRIVER_REGISTRY_BANK_H
#define BSR_LATENCY_DRIVER_REGISTRY_BANK_H

#include <span>

#include "bsr/lane_widths.h"
#include "driver/platform/cpu.h"

enum class Encoding { gpr, legacy, vex, evex };

// What a throughput kernel in the bank saves: the general registers that
// a callee keeps, or (under Windows x64) the low halves of xmm6-xmm15.
enum class Saves { gprs, xmms };

struct Bank {
    const char* name;    // as rows.def calls it: "xmm"
    const char* domain;  // the first word of its rows' names: "sse"
    unsigned bits;       // the register's width
    Encoding encoding;
    Features needs;  // what every instruction in it needs, its feedback addition included
    Saves saves;
    unsigned lanes;  // the lane widths its rows may scan, a bit each (lane_bit)

    constexpr bool vector() const { return encoding != Encoding::gpr; }
    constexpr bool vex_or_evex() const {
        return encoding == Encoding::vex || encoding == Encoding::evex;
    }
    constexpr bool evex() const { return encoding == Encoding::evex; }
    // What the register numbers of the roles (roles.h) are offset by.
    constexpr int role_offset() const { return evex() ? 16 : 0; }
    // The registers its throughput chains and constants share: 14 general
    // ones (not rsp, not C), 16 vector ones, 32 with EVEX.
    constexpr unsigned registers() const { return !vector() ? 14 : evex() ? 32 : 16; }
    // The 32-bit lanes of a register (a general register: 1 or 2).
    constexpr unsigned width() const { return bits / 32; }
    // Whether its rows may scan lanes of `lane_bits` (banks.def).
    constexpr bool scans(unsigned lane_bits) const { return (lanes & lane_bit(lane_bits)) != 0; }

    // A lane width's bit in `lanes`: the width itself, a power of two.
    static constexpr unsigned lane_bit(unsigned lane_bits) { return lane_bits; }
};

// Every bank of banks.def, in its order; rows point to these.
std::span<const Bank* const> every_bank();

// The bank of registers of `bits` in `encoding`; null where there is none.
const Bank* bank_of(unsigned bits, Encoding encoding);

#endif
