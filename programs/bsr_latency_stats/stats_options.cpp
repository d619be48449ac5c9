#include "stats_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

const char stats_usage[] =
    "usage: bsr_latency_stats [--repeat N] [--format table|csv|json] [ROW...]\n"
    "       bsr_latency_stats --list\n"
    "\n"
    "Times each selected row (default: all) once untimed and N times timed\n"
    "(default 101, at most 100000) and reports the minimum, median and maximum\n"
    "time-stamp-counter ticks per step, an estimate of core cycles per step\n"
    "(the median, over the rounds, of the row's ticks over those of gpr_nothing,\n"
    "one dependent ADD, timed in the same round) and the net cycles: those less\n"
    "the cycles of the domain's baseline, the feedback addition alone.\n"
    "\n"
    "--list prints every row, what it needs and whether this processor runs it.\n";

namespace {

ParsedOptions failure(std::string message) { return {false, {}, std::move(message)}; }

// The value of "--name VALUE" or "--name=VALUE" at args[*i], advancing *i
// past it; null when the option has no value.
const char* option_value(std::span<const char* const> args, std::size_t* i, const char* name) {
    const char* arg = args[*i];
    const std::size_t length = std::strlen(name);
    if (arg[length] == '=') return arg + length + 1;
    if (*i + 1 >= args.size()) return nullptr;
    return args[++*i];
}

bool is_option(const char* arg, const char* name) {
    const std::size_t length = std::strlen(name);
    return std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
}

bool parse_repeat(const char* text, unsigned* repeat) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < min_repeat || value > max_repeat) return false;
    *repeat = static_cast<unsigned>(value);
    return true;
}

}  // namespace

ParsedOptions parse_stats_options(std::span<const char* const> args, std::span<const Row> table) {
    StatsOptions options;
    std::set<std::string> selected;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const char* arg = args[i];
        if (std::strcmp(arg, "--help") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--list") == 0) {
            options.list = true;
        } else if (is_option(arg, "--repeat")) {
            const char* value = option_value(args, &i, "--repeat");
            if (value == nullptr) return failure("--repeat needs a number");
            if (!parse_repeat(value, &options.repeat)) {
                return failure("--repeat " + std::string(value) + ": not a whole number from " +
                               std::to_string(min_repeat) + " to " + std::to_string(max_repeat));
            }
        } else if (is_option(arg, "--format")) {
            const char* value = option_value(args, &i, "--format");
            if (value == nullptr) return failure("--format needs table, csv or json");
            const std::string format = value;
            if (format == "table") {
                options.format = OutputFormat::table;
            } else if (format == "csv") {
                options.format = OutputFormat::csv;
            } else if (format == "json") {
                options.format = OutputFormat::json;
            } else {
                return failure("--format " + format + ": not table, csv or json");
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return failure(std::string(arg) + ": unknown option");
        } else {
            bool known = false;
            for (const Row& row : table) known = known || std::strcmp(row.name, arg) == 0;
            if (!known) return failure(std::string(arg) + ": no such row");
            selected.insert(arg);
        }
    }
    for (const Row& row : table) {
        if (selected.empty() || selected.count(row.name) != 0) options.rows.push_back(&row);
    }
    return {true, options, ""};
}
