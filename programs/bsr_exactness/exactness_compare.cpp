#include "exactness_compare.h"

#include "driver/platform/text.h"
#include "exactness_comparison.h"

using namespace exactness_comparison;

namespace {

std::string as_table(const ExactnessRecord& a, const ExactnessRecord& b) {
    std::string out = comparison_head(side_of(a), side_of(b), differences(a, b));
    const std::vector<Compared> rows = compare(a, b);
    std::vector<const char*> names;
    for (const Compared& c : rows) names.push_back(c.name.c_str());
    const int w = column_width(names);
    // A row a line, what the old record says of it; what the new one says
    // under it where that is another.
    out += formatted("%-*s %-9s %s\n", w, "row", "change", "wrong below the lane's top bit, from it, first wrong->gives, 0 gives");
    const auto side = [](const std::optional<Said>& s) {
        return s ? s->below + ", " + s->from + ", " + s->first + ", " + s->zero : std::string("-");
    };
    for (const Compared& c : rows) {
        const std::string old_side = side(c.old_said), new_side = side(c.new_said);
        if (old_side == new_side) {
            out += formatted("%-*s %-9s %s\n", w, c.name.c_str(), c.verdict.c_str(), old_side.c_str());
        } else {
            out += formatted("%-*s %-9s old: %s\n", w, c.name.c_str(), c.verdict.c_str(), old_side.c_str());
            out += formatted("%-*s %-9s new: %s\n", w, "", "", new_side.c_str());
        }
    }
    return out;
}

std::string as_csv(const ExactnessRecord& a, const ExactnessRecord& b) {
    std::string out =
        "row,old_wrong_below_2^31,old_wrong_from_2^31,old_first_wrong,old_zero_gives,"
        "new_wrong_below_2^31,new_wrong_from_2^31,new_first_wrong,new_zero_gives,change\n";
    const auto side = [](const std::optional<Said>& s) {
        return s ? s->below + "," + s->from + "," + s->first + "," + s->zero : std::string(",,,");
    };
    for (const Compared& c : compare(a, b)) {
        out += c.name + "," + side(c.old_said) + "," + side(c.new_said) + "," + c.verdict + "\n";
    }
    return out;
}

}  // namespace

std::string format_exactness_comparison(const ExactnessRecord& old_record,
                                        const ExactnessRecord& new_record, OutputFormat format) {
    switch (format) {
        case OutputFormat::csv: return as_csv(old_record, new_record);
        case OutputFormat::json: return exactness_comparison_json_text(old_record, new_record);
        default: return as_table(old_record, new_record);
    }
}
