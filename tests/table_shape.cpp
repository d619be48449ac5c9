#include "table_shape.h"

#include <regex>

const std::vector<std::string>& expected_row_names() {
    static const std::vector<std::string> names{
        "gpr_nothing",
        "gpr_bsr",
        "sse_nothing",
        "sse_cvtdq2ps_only",
        "sse_cvtps2dq_only",
        "sse_cvtdq2ps_cvtps2dq",
        "sse_cvtdq2pd_only",
        "sse_insext_pbsrd",
        "sse_insext_pbsrd_half",
        "sse_cvtdq2ps_pbsrd_nocare",
        "sse_cvtdq2ps_pbsrd_msbcare_sse2",
        "sse_cvtdq2ps_pbsrd_msbcare_sse41",
        "sse_cvtdq2ps_pbsrd_roundcare",
        "sse_cvtdq2ps_pbsrd_bothcare_sse41",
        "sse_cvtdq2pd_pbsrd_nocare",
    };
    return names;
}

std::vector<std::string> table_shape_problems(
    const std::vector<std::string>& lines, const std::map<std::string, std::string>& unavailable) {
    const std::string header = "algorithm                         cycles";
    const std::string separator(40, '-');
    std::vector<std::string> expected{header, separator};
    for (const std::string& name : expected_row_names()) {
        if (name.rfind("gpr_", 0) == 0) expected.push_back(name);
    }
    expected.push_back(separator);
    for (const std::string& name : expected_row_names()) {
        if (name.rfind("gpr_", 0) != 0) expected.push_back(name);
    }

    std::vector<std::string> problems;
    if (lines.size() != expected.size()) {
        problems.push_back(std::to_string(lines.size()) + " lines, expected " +
                           std::to_string(expected.size()));
        return problems;
    }
    // A figure: right-aligned in six columns, three decimals; wider only
    // when it has more integer digits.
    const std::regex figure(R"( ( *[0-9]+\.[0-9]{3}))");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string& want = expected[i];
        if (want == header || want == separator) {
            if (line != want) problems.push_back("line " + std::to_string(i + 1) + ": " + line);
            continue;
        }
        const std::string padded = want + std::string(33 - want.size(), ' ');
        const auto marked = unavailable.find(want);
        if (marked != unavailable.end()) {
            if (line != padded + "    n/a  (needs " + marked->second + ")") {
                problems.push_back("line " + std::to_string(i + 1) + " is not marked: \"" + line +
                                   "\"");
            }
            continue;
        }
        std::smatch field;
        const std::string rest = line.substr(std::min(line.size(), padded.size()));
        if (line.compare(0, padded.size(), padded) != 0 || !std::regex_match(rest, field, figure) ||
            field[1].length() < 6) {
            problems.push_back("line " + std::to_string(i + 1) + " is not the row of " + want +
                               ": \"" + line + "\"");
        }
    }
    return problems;
}
