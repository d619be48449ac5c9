#include "exactness_options.h"

#include "driver/command_line/command_line.h"

namespace {

// The options, declared on `line`, and what they fill.
struct ExactnessDeclared {
    ExactnessOptions options;
    std::vector<std::string> range;
    std::string wrong;
    CommandLine::Option wrong_option, limit;
    // What a check takes and --compare does not.
    std::vector<CommandLine::Option> check_options;
    // What a report of rows takes and --wrong does not.
    std::vector<CommandLine::Option> report_options;
};

void declare(CommandLine& line, SharedOptions& shared, ExactnessDeclared& d) {
    const CommandLine::Option rows = shared.rows("the rows to check (see --list)");
    d.check_options.push_back(rows);
    d.report_options.push_back(rows);
    d.check_options.push_back(
        line.pair("--range", &d.range, "the inputs LO <= x < HI, decimal or 0x hex, HI up to 0x100000000",
                  "LO HI", all_inputs));
    d.report_options.push_back(line.format(&d.options.format, {"table", "csv", "json"}));
    d.wrong_option = line.text("--wrong", &d.wrong,
                               "list each input that ROW gets wrong, in hex, and what it gives", "ROW");
    d.check_options.push_back(d.wrong_option);
    d.limit = line.number("--limit", &d.options.limit, 1, 1000000000,
                          "with --wrong: at most N of them (default 1000), then how many more");
    d.check_options.push_back(d.limit);
    d.check_options.push_back(shared.threads(&d.options.threads));
    d.check_options.push_back(line.flag("--every-lane", &d.options.every_lane,
                                        "try each input in every lane of the row's register, not only in the "
                                        "one a check side by side puts it in: a pass per lane"));
    d.check_options.push_back(shared.recheck(&d.options.recheck));
    d.check_options.push_back(line.number("--row-timeout", &d.options.row_timeout, 1, 86400,
                                          "a row of your own whose check makes no progress for S seconds is "
                                          "reported as not checked (default 60)"));
    shared.compare("two JSON records side by side: whether each says the same of each row");
    const CommandLine::Option list = shared.list(&d.options.list);
    d.check_options.push_back(list);
    d.report_options.push_back(list);
    shared.version();
}

constexpr char description[] =
    "Runs the step of each row that computes a whole bit scan (default: all) on every\n"
    "32-bit input, or on those of [LO, HI), and compares each result with the index\n"
    "of the highest set bit. Per row: the wrong results among 1 <= x < 2^31 and among\n"
    "2^31 <= x < 2^32, the smallest wrong x and what it gives, and, where 0 is in\n"
    "the range, what 0 gives (\"varies\" where it differs by lane or depends on what\n"
    "the register held). It uses every processor the process may run on, or N\n"
    "threads.";

}  // namespace

ParsedExactnessOptions parse_exactness_options(std::span<const char* const> args,
                                               std::span<const Row> table) {
    ToolLine<ExactnessDeclared> tool_line("bsr_exactness", description, declare);
    CommandLine& line = tool_line.line;
    ExactnessDeclared& d = tool_line.declared;
    ParsedExactnessOptions result{line.parse(args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    const auto fail = [&](std::string message) { return ParsedExactnessOptions{refusal(std::move(message)), {}}; };
    ExactnessOptions& options = d.options;
    if (const auto refused = line.refused_beside(d.wrong_option, d.report_options)) return fail(*refused);
    if (line.given(d.limit) && !line.given(d.wrong_option)) return fail("--limit goes with --wrong");
    if (const auto refused = tool_line.shared.finish(table, true, d.check_options)) return fail(*refused);
    if (d.range.size() == 2) {
        parse_number(d.range[0], all_inputs, &options.range.lo);
        parse_number(d.range[1], all_inputs, &options.range.hi);
        if (options.range.lo >= options.range.hi) {
            return fail("--range " + d.range[0] + " " + d.range[1] + ": LO is not below HI");
        }
    }
    if (line.given(d.wrong_option)) {
        std::string error;
        const auto wrong = select_rows(table, {d.wrong}, true, &error);
        if (!wrong) return fail("--wrong " + error);
        options.wrong = wrong->front();
    }
    result.options = options;
    return result;
}

std::string exactness_help() {
    return ToolLine<ExactnessDeclared>("bsr_exactness", description, declare).line.help();
}
