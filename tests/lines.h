#ifndef BSR_LATENCY_TESTS_LINES_H
#define BSR_LATENCY_TESTS_LINES_H

#include <string>
#include <vector>

// Splits text at '\n'. A last line without its newline is kept, marked
// "<no newline>", so that a comparison shows it.
std::vector<std::string> split_lines(const std::string& text);

// Standard error without the lines of `tool`'s warnings of the machine's
// state (the rounds' intervals came out wide, the processor was shared),
// which a busy machine may print in any timed run.
std::string without_machine_warnings(const std::string& err, const std::string& tool);

#endif
