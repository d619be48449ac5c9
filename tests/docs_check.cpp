#include "docs_check.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>

#include "driver/registry/run_table.h"
#include "programs/bsr_atlas/atlas_options.h"
#include "programs/bsr_exactness/exactness_options.h"
#include "programs/bsr_latency_stats/stats_options.h"

namespace {

// The words of a command line, quotes taken off.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    char quote = 0;
    bool in_word = false;
    for (const char c : line) {
        if (quote != 0) {
            if (c == quote) quote = 0;
            else word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

bool is_operator(const std::string& word) {
    static const std::set<std::string> operators{"|", "||", "&&", ";", ">", ">>", "2>", "2>&1", "<", "&", "\\"};
    return operators.count(word) != 0 || word.starts_with(">") || word.starts_with("2>");
}

// What may come before a program on its command line: an environment
// variable, a wrapper that runs it, and their options.
bool runs_what_follows(const std::string& word) {
    static const std::set<std::string> wrappers{"time", "sudo", "nice", "taskset", "wine", "env", "qemu-x86_64", "$"};
    return wrappers.count(word) != 0 || word.find('=') != std::string::npos || word.starts_with("-") ||
           std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

const std::set<std::string>& programs() {
    static const std::set<std::string> names{"bsr_latency", "bsr_latency_stats", "bsr_exactness", "bsr_atlas"};
    return names;
}

std::string program_of(const std::string& word) {
    std::string name = word.substr(word.find_last_of('/') == std::string::npos ? 0 : word.find_last_of('/') + 1);
    if (name.ends_with(".exe")) name.resize(name.size() - 4);
    return programs().count(name) != 0 ? name : "";
}

// Why the program rejects `args`, or nothing.
std::string rejection(const std::string& program, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const std::span<const char* const> span(argv.data(), argv.size());
    Parsed parsed;
    if (program == "bsr_latency") return args.empty() ? "" : "bsr_latency takes no arguments";
    if (program == "bsr_latency_stats") parsed = parse_stats_options(span, every_row()).parsed;
    if (program == "bsr_exactness") parsed = parse_exactness_options(span, every_row()).parsed;
    if (program == "bsr_atlas") parsed = parse_atlas_options(span).parsed;
    return parsed.ok ? "" : parsed.error;
}

// A word that stands for what the user gives, as the tools' own texts and
// usage lines write it ("bsr_exactness ROW proves it once").
bool is_placeholder(const std::string& word) {
    static const std::set<std::string> placeholders{"ROW", "ROWS", "DIR", "FILE", "N", "NAME", "LEVEL", "WIDTH"};
    return placeholders.count(word) != 0;
}

bool looks_like_row(const std::string& text) {
    static const std::regex row(R"((gpr|gpr64|sse|avx2|avx512|loop|dispatch)_[a-z0-9_]*[a-z0-9])");
    return std::regex_match(text, row);
}

// A path: a file's, with its extension, or a folder's, ending in "/", or
// one that starts in a folder of the repository ("lanes/cycle" is none).
bool looks_like_path(const std::string& text, const std::filesystem::path& repository) {
    static const std::regex path(R"([A-Za-z0-9_.][A-Za-z0-9_.\-/]*)");
    if (!std::regex_match(text, path) || text.find('/') == std::string::npos) return false;
    const std::string last = text.substr(text.find_last_of('/') + 1);
    const bool file_or_folder = text.ends_with("/") || last.find('.') != std::string::npos;
    if (!file_or_folder && !std::filesystem::is_directory(repository / text.substr(0, text.find('/')))) return false;
    for (const char* skipped : {"build", "./build", "../", "bsr::"}) {
        if (text.starts_with(skipped)) return false;
    }
    return text.find("...") == std::string::npos;
}

struct Page {
    std::string name;
    std::vector<std::string> lines;
    std::set<std::string> declared;  // rows the page declares with BSR_METHOD
};

// The rows that `text` declares with BSR_METHOD.
void add_declared(const std::string& text, std::set<std::string>* declared) {
    static const std::regex declaration(R"(BSR_METHOD(?:_FROM)?\((?:\([^)]*\)\)\s*,\s*)?([a-z0-9_]+))");
    for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m) declared->insert((*m)[1]);
}

// The rows of the repository's own example methods (tests/fixtures/methods/),
// which the pages show built in: rows of a build with BSR_EXTRA_METHODS.
const std::set<std::string>& example_rows(const std::filesystem::path& repository) {
    static const std::set<std::string> rows = [&] {
        std::set<std::string> declared;
        for (const auto& entry : std::filesystem::directory_iterator(repository / "tests" / "fixtures" / "methods")) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            add_declared(text.str(), &declared);
        }
        return declared;
    }();
    return rows;
}

// The words of an output block that look like rows: a name with the
// marks a report puts after it ("gpr_bsr!", "sse_pshufb_pbsrd?:") taken
// off, and not a file's ("loop_counts.h", "docs/records/zen-5").
std::vector<std::string> row_words(const std::string& line) {
    static const std::regex word(R"([^\s(),;=\[\]{}"'`]+)");
    std::vector<std::string> rows;
    for (std::sregex_iterator m(line.begin(), line.end(), word), end; m != end; ++m) {
        std::string name = (*m)[0];
        while (!name.empty() && std::string(":.!?*^").find(name.back()) != std::string::npos) name.pop_back();
        if (name.find_first_of("./") == std::string::npos && looks_like_row(name)) rows.push_back(name);
    }
    return rows;
}

// GitHub's anchor of a heading: lower case, punctuation but - and _ left
// out, spaces as -; a second of one name with -1.
std::string anchor_of(const std::string& heading, std::map<std::string, int>* seen) {
    std::string anchor;
    for (const char c : heading) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(u));
        else if (c == ' ') anchor += '-';
    }
    const int n = (*seen)[anchor]++;
    return n == 0 ? anchor : anchor + "-" + std::to_string(n);
}

// A long page starts with its contents, a link to each of its sections;
// the README, a map of the rest, stays a page.
void check_contents(const Page& page, const std::function<void(std::size_t, const std::string&)>& problem) {
    constexpr std::size_t long_page = 150, readme_lines = 300, contents_within = 40;
    if (page.name == "README.md" && page.lines.size() > readme_lines) {
        problem(page.lines.size() - 1, "the README is " + std::to_string(page.lines.size()) + " lines, more than " +
                                           std::to_string(readme_lines));
    }
    if (page.lines.size() <= long_page) return;
    std::vector<std::string> sections, listed;
    std::map<std::string, int> seen;
    bool fenced = false;
    std::size_t contents_at = page.lines.size();
    for (std::size_t at = 0; at < page.lines.size(); ++at) {
        const std::string& line = page.lines[at];
        if (line.starts_with("```")) fenced = !fenced;
        if (fenced) continue;
        if (line == "**Contents:**") contents_at = at;
        if (line.starts_with("#")) {
            const std::size_t level = line.find_first_not_of('#');
            const std::string anchor = anchor_of(line.substr(level + 1), &seen);
            if (level == 2) sections.push_back(anchor);
        }
    }
    if (contents_at > contents_within) return problem(0, "a long page without its contents at its top");
    static const std::regex entry(R"(^- \[.*\]\(#([^)]+)\)$)");
    for (std::size_t at = contents_at + 1; at < page.lines.size(); ++at) {
        std::smatch m;
        if (!std::regex_match(page.lines[at], m, entry)) break;
        listed.push_back(m[1]);
    }
    if (listed != sections) problem(contents_at, "the contents are not the page's sections");
}

Page read_page(const std::filesystem::path& page_path, const std::filesystem::path& repository) {
    Page page{page_path.lexically_relative(repository).string(), {}, {}};
    std::ifstream in(page_path);
    for (std::string line; std::getline(in, line);) page.lines.push_back(line);
    for (const std::string& line : page.lines) add_declared(line, &page.declared);
    return page;
}

// A page under check: its lines and the rows it declares, the repository
// its paths are taken from, the folder its links are, and what is wrong so
// far.
struct PageCheck {
    Page page;
    std::filesystem::path repository, folder;
    std::vector<std::string> problems;

    void problem(std::size_t line, const std::string& what) {
        problems.push_back(page.name + ":" + std::to_string(line + 1) + ": " + what);
    }

    // A row that the page declares, or one of the repository's examples.
    bool declared_here(const std::string& name) const {
        return page.declared.count(name) != 0 || example_rows(repository).count(name) != 0;
    }

    bool no_such_row(const std::string& name) const { return known_row(name) == nullptr && !declared_here(name); }

    // Whether `text`, a path with or without its "#anchor", names a file or
    // folder from `from`, from the repository or from its include folders.
    bool path_exists(const std::string& text, const std::filesystem::path& from) const {
        const std::string path = text.substr(0, text.find('#'));
        if (path.empty()) return true;
        for (const std::filesystem::path& base :
             {from, repository, repository / "include", repository / "library" / "include"}) {
            if (std::filesystem::exists(base / path)) return true;
        }
        return false;
    }

    // The command of `words` from `start` to `end` (an operator or the line's
    // end): the program it runs, past what may come before it, parsed with
    // its arguments.
    void check_one_command(std::size_t at, const std::vector<std::string>& words, std::size_t start,
                           std::size_t end) {
        for (std::size_t i = start; i < end; ++i) {
            const std::string program = program_of(words[i]);
            if (program.empty()) {
                if (!runs_what_follows(words[i])) return;
                continue;
            }
            std::vector<std::string> args;
            for (std::size_t j = i + 1; j < end; ++j) {
                // A row of the page's or of the repository's examples: the
                // command of a build with them.
                if (declared_here(words[j])) continue;
                // A usage line, not a command: nothing to parse.
                if (is_placeholder(words[j])) return;
                args.push_back(words[j]);
                if (looks_like_path(words[j], repository) && !path_exists(words[j], repository)) {
                    problem(at, "no file " + words[j]);
                }
            }
            if (const std::string why = rejection(program, args); !why.empty()) {
                problem(at, program + " does not take it: " + why);
            }
            return;
        }
    }

    // A command line: each command of it that runs a program, parsed.
    void check_command(std::size_t at, const std::string& text) {
        const std::vector<std::string> words = words_of(text);
        std::size_t start = 0;
        while (start < words.size()) {
            std::size_t end = start;
            while (end < words.size() && !is_operator(words[end])) ++end;
            check_one_command(at, words, start, end);
            start = end + 1;
        }
    }

    // A line of a fenced block. A prompt's "$ " and a comment are not the
    // command; what a program printed names rows, which must be rows (`code`,
    // C or C++, names other things).
    void check_fenced_line(std::size_t at, const std::string& line, bool code) {
        const std::string command = line.starts_with("$ ") ? line.substr(2) : line;
        if (!command.starts_with("#")) check_command(at, command.substr(0, command.find(" #")));
        if (code) return;
        for (const std::string& name : row_words(line)) {
            if (no_such_row(name)) problem(at, "no row " + name);
        }
    }

    // A line of prose: each code span a row, a path or a command; each link
    // to a file, one that exists.
    void check_prose_line(std::size_t at, const std::string& line) {
        static const std::regex code_span(R"(`([^`]+)`)");
        static const std::regex link(R"(\]\(([^)\s]+)\))");
        for (std::sregex_iterator m(line.begin(), line.end(), code_span), end; m != end; ++m) {
            const std::string span = (*m)[1];
            if (looks_like_row(span) && no_such_row(span)) {
                problem(at, "no row " + span);
            } else if (looks_like_path(span, repository) && !path_exists(span, repository)) {
                problem(at, "no file " + span);
            } else {
                check_command(at, span);
            }
        }
        for (std::sregex_iterator m(line.begin(), line.end(), link), end; m != end; ++m) {
            const std::string target = (*m)[1];
            if (target.starts_with("http") || target.starts_with("#") || target.starts_with("mailto:")) continue;
            if (!path_exists(target, folder)) problem(at, "no file " + target);
        }
    }
};

}  // namespace

std::vector<std::string> docs_problems(const std::filesystem::path& page_path, const std::filesystem::path& root) {
    PageCheck check{read_page(page_path, root), root, page_path.parent_path(), {}};
    check_contents(check.page, [&](std::size_t line, const std::string& what) { check.problem(line, what); });
    bool fenced = false, code = false;
    for (std::size_t at = 0; at < check.page.lines.size(); ++at) {
        const std::string& line = check.page.lines[at];
        if (line.starts_with("```")) {
            fenced = !fenced;
            code = fenced && (line == "```cpp" || line == "```c");
        } else if (fenced) {
            check.check_fenced_line(at, line, code);
        } else {
            check.check_prose_line(at, line);
        }
    }
    return check.problems;
}
