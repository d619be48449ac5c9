// The coverage and caveats of a record as JSON (coverage.h).
#include <algorithm>

#include "bsr/lane_widths.h"
#include "record_json.h"

namespace {

using json = nlohmann::json;

bool read_widths(const json& value, std::vector<unsigned>* widths, std::string* problem) {
    if (!value.is_array()) return fail(problem, "coverage lane_widths is not a list");
    for (const json& bits : value) {
        if (!bits.is_number_unsigned() ||
            std::find(std::begin(lane_widths), std::end(lane_widths), bits.get<unsigned>()) == std::end(lane_widths)) {
            return fail(problem, "coverage lane_widths holds no lane width");
        }
        widths->push_back(bits.get<unsigned>());
    }
    return true;
}

bool read_texts(const json& value, const char* field, std::vector<std::string>* texts, std::string* problem) {
    if (!value.is_array()) return fail(problem, std::string(field) + " is not a list");
    for (const json& item : value) {
        std::string text;
        if (!read_text(item, field, &text, problem)) return false;
        texts->push_back(text);
    }
    return true;
}

}  // namespace

void write_coverage(nlohmann::ordered_json& record, const Coverage& coverage, const std::vector<Caveat>& caveats) {
    record["coverage"] = {{"lane_widths", coverage.lane_widths},
                          {"levels", coverage.levels},
                          {"rows", coverage.rows_named ? "named" : "every"},
                          {"method", coverage.method}};
    record["caveats"] = nlohmann::ordered_json::array();
    for (const Caveat& caveat : caveats) record["caveats"].push_back({{"scope", caveat.scope}, {"text", caveat.text}});
}

bool read_coverage(const json& record, Coverage* coverage, std::vector<Caveat>* caveats, std::string* problem) {
    if (record.contains("coverage")) {
        const json& c = record["coverage"];
        if (!c.is_object()) return fail(problem, "coverage is not an object");
        if (c.contains("lane_widths") && !read_widths(c["lane_widths"], &coverage->lane_widths, problem)) return false;
        if (c.contains("levels") && !read_texts(c["levels"], "coverage levels", &coverage->levels, problem)) {
            return false;
        }
        coverage->rows_named = c.value("rows", json()) == "named";
        if (c.contains("method")) {
            if (!read_text(c["method"], "coverage method", &coverage->method, problem)) return false;
            if (coverage->method != "full" && coverage->method != "quick") {
                return fail(problem, "coverage method is neither full nor quick");
            }
        }
    }
    if (!record.contains("caveats")) return true;
    if (!record["caveats"].is_array()) return fail(problem, "caveats is not a list");
    for (const json& item : record["caveats"]) {
        Caveat caveat;
        if (!item.is_object() || !read_text(item.value("scope", json()), "caveat scope", &caveat.scope, problem) ||
            !read_text(item.value("text", json()), "caveat text", &caveat.text, problem)) {
            if (problem->empty()) *problem = "a caveat is not {\"scope\", \"text\"}";
            return false;
        }
        caveats->push_back(caveat);
    }
    return true;
}
