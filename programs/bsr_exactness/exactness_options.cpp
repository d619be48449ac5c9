#include "exactness_options.h"

namespace {

struct Values {
    ExactnessOptions options;
    std::vector<std::string> range;
    std::vector<std::string> rows;
    CLI::Option* compare = nullptr;
    // What a check takes and --compare does not.
    std::vector<CLI::Option*> check_options;
};

void declare(CLI::App& app, Values& v) {
    // An option given twice takes its last value, as in most tools.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.description(
        "Runs the step of each row that computes a whole bit scan (default: all) on every\n"
        "32-bit input, or on those of [LO, HI), and compares each result with the index\n"
        "of the highest set bit. Per row: the wrong results among 1 <= x < 2^31 and among\n"
        "2^31 <= x < 2^32, the smallest wrong x and what it gives, and, where 0 is in\n"
        "the range, what 0 gives (\"varies\" where it differs by lane or depends on what\n"
        "the register held). It uses every processor the process may run on, or N\n"
        "threads.");
    v.check_options.push_back(app.add_option("ROW", v.rows, "the rows to check (see --list)"));
    v.check_options.push_back(
        add_pair_option(app, "--range", &v.range,
                        "the inputs LO <= x < HI, decimal or 0x hex, HI up to 0x100000000", "LO HI")
            ->check(number_up_to(all_inputs)));
    add_format_option(app, &v.options.format, {"table", "csv", "json"});
    v.check_options.push_back(
        app.add_option("--threads", v.options.threads, "threads to check on (default: one per processor)")
            ->check(CLI::Range(1U, 1024U))
            ->type_name("N"));
    v.compare = add_pair_option(app, "--compare", &v.options.compare,
                                "two JSON records side by side: whether each says the same of each row",
                                "OLD NEW");
    v.check_options.push_back(
        app.add_flag("--list", v.options.list, "list the rows, what each needs and whether it runs here"));
    app.add_flag("--version", v.options.version, "print the version");
}

}  // namespace

ParsedExactnessOptions parse_exactness_options(std::span<const char* const> args,
                                               std::span<const Row> table) {
    CLI::App app("", "bsr_exactness");
    Values v;
    declare(app, v);
    ParsedExactnessOptions result{parse_command_line(app, args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    const auto fail = [&](std::string message) {
        result.parsed = {false, false, std::move(message)};
        return result;
    };
    ExactnessOptions& options = v.options;
    if (const auto refused = refused_beside(*v.compare, v.check_options)) return fail(*refused);
    if (v.range.size() == 2) {
        parse_number(v.range[0], all_inputs, &options.range.lo);
        parse_number(v.range[1], all_inputs, &options.range.hi);
        if (options.range.lo >= options.range.hi) {
            return fail("--range " + v.range[0] + " " + v.range[1] + ": LO is not below HI");
        }
    }
    std::string error;
    const auto rows = select_rows(table, v.rows, true, &error);
    if (!rows) return fail(error);
    options.rows = *rows;
    result.options = options;
    return result;
}

std::string exactness_help() { return help_of<Values>("bsr_exactness", declare); }
