#include "lines.h"

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start != text.size()) lines.push_back(text.substr(start) + "<no newline>");
    return lines;
}

std::string without_machine_warnings(const std::string& err, const std::string& tool) {
    const std::string warnings[] = {tool + ": warning: the 95% interval of the cycles of ",
                                    tool + ": warning: the processor was shared with other work: ",
                                    tool + ": warning: the processor was shared with other work in ",
                                    tool + ": warning: the processor's clock changed after AVX-512 code"};
    // A chain off a whole number of cycles, a row that runs the core slower.
    const std::string anywhere[] = {" from a whole number, which it takes on every x86-64 core",
                                    " than scalar code (its clock_ratio "};
    std::string kept;
    for (const std::string& line : split_lines(err)) {
        bool said_of_the_machine = false;
        for (const std::string& warning : warnings) said_of_the_machine |= line.rfind(warning, 0) == 0;
        for (const std::string& words : anywhere) {
            said_of_the_machine |= line.rfind(tool + ": warning: ", 0) == 0 && line.find(words) != std::string::npos;
        }
        if (!said_of_the_machine) kept += line + "\n";
    }
    return kept;
}
