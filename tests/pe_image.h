// The code section of a linked Windows executable (PE32+), with the
// addresses of its external COFF symbols, read from the file.
#ifndef BSR_LATENCY_TESTS_PE_IMAGE_H
#define BSR_LATENCY_TESTS_PE_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "kernel_listing.h"

struct PeCode {
    std::vector<std::uint8_t> file;
    CodeImage image;  // bytes point into `file`
};

// The section that holds `symbol`, at the addresses it would be loaded to.
// Fails (returns false, with a reason) on anything but a PE32+ with a
// symbol table.
bool load_pe_code(const std::string& path, const std::string& symbol, PeCode* out,
                  std::string* why);

#endif
