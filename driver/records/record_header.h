// What every record says of itself, beside its run and rows: the version
// of the tool that wrote it, the machine, what it covers and the caveats
// known of it; and, read back, whether its content matches its digest.
// The stats and exactness records are each one of these with their own
// run and rows; the head is written by record_head() and write_coverage(),
// and read by take_head() (record_json.h), once for both.
#ifndef BSR_LATENCY_DRIVER_RECORDS_RECORD_HEADER_H
#define BSR_LATENCY_DRIVER_RECORDS_RECORD_HEADER_H

#include <string>
#include <vector>

#include "coverage.h"
#include "driver/platform/machine.h"

struct RecordHeader {
    std::string version;    // of the tool that wrote it
    std::string changed{};  // read back: why its content does not match its digest, if it does not
    Machine machine;
    Coverage coverage{};
    std::vector<Caveat> caveats{};
};

#endif
