// What keeps the documentation from going stale without a word: every
// command line of a page that runs one of the programs takes only options
// that program accepts (parsed, never run), every row a page names in
// backticks is one of the registry's (or one the page declares with
// BSR_METHOD), and every file path it names exists.
#ifndef BSR_LATENCY_TESTS_DOCS_CHECK_H
#define BSR_LATENCY_TESTS_DOCS_CHECK_H

#include <filesystem>
#include <string>
#include <vector>

// The problems of the markdown page at `page`, each "page:line: what";
// paths are taken from `root` (the repository), links from the page's
// folder.
std::vector<std::string> docs_problems(const std::filesystem::path& page, const std::filesystem::path& root);

#endif
