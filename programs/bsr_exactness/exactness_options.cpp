#include "exactness_options.h"

#include <set>

const char exactness_usage[] =
    "usage: bsr_exactness [--range LO HI] [--format table|csv|json] [--threads N] [ROW...]\n"
    "       bsr_exactness --version | --help\n"
    "\n"
    "Runs the step of each row that computes a whole bit scan (default: all) on\n"
    "every 32-bit input, or on those of [LO, HI) (decimal or 0x hex; HI up to\n"
    "0x100000000), and compares each result with the index of the highest set\n"
    "bit. Per row: the wrong results among 1 <= x < 2^31 and among 2^31 <= x,\n"
    "the smallest wrong x and what it gives, and what 0 gives (\"varies\" where it\n"
    "differs by lane or depends on what the register held). It uses every\n"
    "processor the process may run on, or N threads.\n";

namespace {

ParsedExactnessOptions failure(std::string message) { return {false, {}, std::move(message)}; }

}  // namespace

ParsedExactnessOptions parse_exactness_options(std::span<const char* const> args) {
    ExactnessOptions options;
    std::set<std::string> selected;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--range") {
            if (i + 2 >= args.size()) return failure("--range needs LO and HI");
            const std::string lo = args[i + 1], hi = args[i + 2];
            i += 2;
            const std::string named = "--range " + lo + " " + hi;
            if (!parse_number(lo, all_inputs - 1, &options.range.lo) ||
                !parse_number(hi, all_inputs, &options.range.hi)) {
                return failure(named + ": LO and HI are numbers from 0 to 0x100000000");
            }
            if (options.range.lo >= options.range.hi) return failure(named + ": LO is not below HI");
        } else if (arg == "--format") {
            if (i + 1 >= args.size()) return failure("--format needs table, csv or json");
            const std::string format = args[++i];
            if (!parse_output_format(format, &options.format)) {
                return failure("--format " + format + ": not table, csv or json");
            }
        } else if (arg == "--threads") {
            if (i + 1 >= args.size()) return failure("--threads needs a number");
            const std::string value = args[++i];
            std::uint64_t threads = 0;
            if (!parse_number(value, 1024, &threads) || threads == 0) {
                return failure("--threads " + value + ": not a number from 1 to 1024");
            }
            options.threads = static_cast<unsigned>(threads);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return failure(arg + ": unknown option");
        } else if (find_method(arg) == nullptr) {
            return failure(arg + ": no row whose step computes a bit scan");
        } else {
            selected.insert(arg);
        }
    }
    for (const Method& m : methods()) {
        if (selected.empty() || selected.count(m.row) != 0) options.methods.push_back(&m);
    }
    return {true, options, ""};
}
