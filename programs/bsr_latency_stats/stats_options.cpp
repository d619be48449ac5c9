#include "stats_options.h"

#include <cstring>
#include <set>

const char stats_usage[] =
    "usage: bsr_latency_stats [--repeat N] [--format table|csv|json] [--cpu N]\n"
    "                         [--measure latency|throughput|both] [ROW...]\n"
    "       bsr_latency_stats --compare OLD.json NEW.json\n"
    "       bsr_latency_stats --list | --version | --help\n"
    "\n"
    "Times each selected row (default: all) once untimed and N times timed\n"
    "(default 101, at most 100000), round robin, and reports the minimum, median\n"
    "and maximum time-stamp-counter ticks per step, an estimate of core cycles per\n"
    "step (the median, over the rounds, of the row's ticks over those of\n"
    "gpr_nothing, one dependent ADD, timed in the same round) and the net cycles:\n"
    "those less the cycles of the domain's baseline, the feedback addition alone.\n"
    "With the latency (default: both) it times each row's step on K independent\n"
    "chains and reports the reciprocal throughput, core cycles per step, and the\n"
    "lanes scanned per cycle.\n"
    "\n"
    "It measures on processor N (--cpu), else on the first processor it may run\n"
    "on, and raises its priority unless started with a nice value. The JSON\n"
    "record names the machine, the tool and the run. Ctrl-C ends the run and\n"
    "reports the rounds completed (exit status 130).\n"
    "\n"
    "--compare prints, for the rows of two JSON records, the cycles and net\n"
    "cycles of each and the ratio NEW/OLD.\n"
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

}  // namespace

ParsedOptions parse_stats_options(std::span<const char* const> args, std::span<const Row> table) {
    StatsOptions options;
    std::set<std::string> selected;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const char* arg = args[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
        } else if (std::strcmp(arg, "--list") == 0) {
            options.list = true;
        } else if (std::strcmp(arg, "--compare") == 0) {
            if (i + 2 >= args.size()) return failure("--compare needs two files, OLD and NEW");
            options.compare = {args[i + 1], args[i + 2]};
            i += 2;
        } else if (is_option(arg, "--repeat")) {
            const char* value = option_value(args, &i, "--repeat");
            if (value == nullptr) return failure("--repeat needs a number");
            std::uint64_t repeat = 0;
            if (!parse_number(value, max_repeat, &repeat) || repeat < min_repeat) {
                return failure("--repeat " + std::string(value) + ": not a whole number from " +
                               std::to_string(min_repeat) + " to " + std::to_string(max_repeat));
            }
            options.repeat = static_cast<unsigned>(repeat);
        } else if (is_option(arg, "--cpu")) {
            const char* value = option_value(args, &i, "--cpu");
            if (value == nullptr) return failure("--cpu needs a processor number");
            std::uint64_t cpu = 0;
            if (!parse_number(value, 0xFFFFFFFFULL, &cpu)) {
                return failure("--cpu " + std::string(value) + ": not a processor number");
            }
            options.cpu = static_cast<unsigned>(cpu);
        } else if (is_option(arg, "--measure")) {
            const char* value = option_value(args, &i, "--measure");
            if (value == nullptr) return failure("--measure needs latency, throughput or both");
            const std::string measure = value;
            if (measure != "latency" && measure != "throughput" && measure != "both") {
                return failure("--measure " + measure + ": not latency, throughput or both");
            }
            options.measure = {measure != "throughput", measure != "latency"};
        } else if (is_option(arg, "--format")) {
            const char* value = option_value(args, &i, "--format");
            if (value == nullptr) return failure("--format needs table, csv or json");
            if (!parse_output_format(value, &options.format)) {
                return failure("--format " + std::string(value) + ": not table, csv or json");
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
