#include "tool_options.h"

CommandLine::Option SharedOptions::rows(const char* help) { return line_.rows(&row_names_, help); }

void SharedOptions::version() { line_.flag("--version", &options_.version, "print the version"); }

CommandLine::Option SharedOptions::compare(const char* help) {
    compare_ = line_.pair("--compare", &options_.compare, help, "OLD NEW");
    strict_ = line_.flag("--strict", &options_.strict,
                         "with --compare: refuse a record whose content does not match its digest (changed "
                         "after it was written), where it is otherwise read with a warning");
    return *compare_;
}

CommandLine::Option SharedOptions::list(bool* value) {
    return line_.flag("--list", value, "list the rows, what each needs and whether it runs here");
}

CommandLine::Option SharedOptions::cpu(std::optional<unsigned>* value) {
    return line_.optional_number("--cpu", value, "the processor to time on");
}

CommandLine::Option SharedOptions::threads(unsigned* value) {
    return line_.number("--threads", value, 1, 1024, "threads to check on (default: one per processor)");
}

CommandLine::Option SharedOptions::recheck(bool* value) {
    return line_.flag("--recheck", value, "check every row again, whatever the check cache holds of it");
}

std::optional<std::string> SharedOptions::finish(std::span<const Row> table, bool whole_scans,
                                                 const std::vector<CommandLine::Option>& not_with_compare) {
    if (compare_) {
        if (const auto refused = line_.refused_beside(*compare_, not_with_compare)) return refused;
        if (line_.given(*strict_) && !line_.given(*compare_)) return "--strict goes with --compare";
    }
    std::string error;
    const auto rows = select_rows(table, row_names_, whole_scans, &error);
    if (!rows) return error;
    options_.rows = *rows;
    options_.rows_named = !row_names_.empty();
    return std::nullopt;
}
