#include "bank.h"

#include "bank_table.h"

std::span<const Bank* const> every_bank() { return bank_table::all; }

const Bank* bank_of(unsigned bits, Encoding encoding) {
    for (const Bank* bank : bank_table::all) {
        if (bank->bits == bits && bank->encoding == encoding) return bank;
    }
    return nullptr;
}
