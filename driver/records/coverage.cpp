#include "coverage.h"

#include <algorithm>

#include "driver/platform/text.h"
#include "record.h"

std::string Coverage::text() const {
    std::string what;
    if (lane_widths.empty()) {
        what = "every lane width";
    } else {
        std::vector<std::string> widths;
        for (const unsigned bits : lane_widths) widths.push_back(std::to_string(bits));
        what = joined(widths, ", ") + "-bit lanes";
    }
    what += levels.empty() ? (lane_widths.empty() ? " and level" : " at every level") : " at " + joined(levels, ", ");
    if (rows_named) what += ", the rows named";
    if (method != "full") what += ", " + method;
    return what;
}

std::optional<Caveat> parse_caveat(const std::string& given, std::string* problem) {
    Caveat caveat;
    caveat.text = given;
    const std::size_t colon = given.find(": ");
    if (colon != std::string::npos) {
        const std::string scope = given.substr(0, colon);
        const bool bank = std::any_of(std::begin(caveat_banks), std::end(caveat_banks),
                                      [&](const CaveatBank& b) { return scope == b.name; });
        if (scope == "record" || bank || looks_like_row_name(scope)) {
            caveat.scope = scope;
            caveat.text = given.substr(colon + 2);
        }
    }
    if (caveat.text.find_first_not_of(" \t") == std::string::npos) {
        *problem = "--caveat: no text (give \"TEXT\" or \"SCOPE: TEXT\")";
        return std::nullopt;
    }
    return caveat;
}

bool covers(const Caveat& caveat, const RowFacts& row) {
    if (caveat.scope == "record" || caveat.scope == row.name) return true;
    return std::any_of(std::begin(caveat_banks), std::end(caveat_banks), [&](const CaveatBank& b) {
        return caveat.scope == b.name && row.register_bits == b.register_bits;
    });
}

std::vector<const Caveat*> caveats_of(const std::vector<Caveat>& all, const RowFacts& row) {
    std::vector<const Caveat*> found;
    for (const Caveat& caveat : all) {
        if (caveat.scope != "record" && covers(caveat, row)) found.push_back(&caveat);
    }
    return found;
}

std::vector<const Caveat*> record_caveats(const std::vector<Caveat>& all) {
    std::vector<const Caveat*> found;
    for (const Caveat& caveat : all) {
        if (caveat.scope == "record") found.push_back(&caveat);
    }
    return found;
}

std::string caveat_text(const Caveat& caveat) {
    const bool bank = std::any_of(std::begin(caveat_banks), std::end(caveat_banks),
                                  [&](const CaveatBank& b) { return caveat.scope == b.name; });
    return printable(caveat.scope + (bank ? " rows" : "") + ": " + caveat.text);
}

std::vector<Caveat> merged(std::vector<Caveat> a, const std::vector<Caveat>& b) {
    for (const Caveat& caveat : b) {
        if (std::find(a.begin(), a.end(), caveat) == a.end()) a.push_back(caveat);
    }
    return a;
}
