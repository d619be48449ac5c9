// Standard output of the companion tools, whose users redirect it into
// files they share: a write that fails must not pass for a result.
#ifndef BSR_LATENCY_DRIVER_OUTPUT_H
#define BSR_LATENCY_DRIVER_OUTPUT_H

#include <string>

// Writes `text` to standard output and flushes it. Where that or any
// earlier write to it failed (closed, full, a pipe without reader), says
// so on standard error, prefixed with `tool`, and returns false.
bool write_output(const std::string& tool, const std::string& text);

#endif
