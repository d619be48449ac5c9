#include "exactness_compare.h"

#include <unordered_map>
#include <vector>

#include "record.h"
#include "text.h"

namespace {

using ordered = nlohmann::ordered_json;

// What a record says of a row, as one line's fields: the wrong counts, the
// first wrong input and what it gives, what 0 gives.
struct Said {
    std::string below, from, first, zero;
    bool operator==(const Said&) const = default;
};

Said said(const RowReport& r) {
    if (!r.missing.empty()) return {"n/a", "n/a", "n/a", "n/a"};
    const RowCheck& c = r.check;
    return {std::to_string(c.wrong.below_2_31), std::to_string(c.wrong.from_2_31),
            c.first ? formatted("0x%08X->", c.first->x) + lane_text(c.first->gives) : "-",
            zero_text(c, "-")};
}

struct Compared {
    std::string name;
    std::optional<Said> old_said, new_said;
    std::string verdict;  // same, differs, only in old, only in new
};

// Every row of either side, matched through a hash of the names.
std::vector<Compared> compare(const ExactnessRecord& a, const ExactnessRecord& b) {
    std::unordered_map<std::string, const RowReport*> in_new, in_old;
    for (const RowReport& r : b.rows) in_new.emplace(r.name, &r);
    std::vector<Compared> rows;
    for (const RowReport& r : a.rows) {
        in_old.emplace(r.name, &r);
        const auto found = in_new.find(r.name);
        if (found == in_new.end()) {
            rows.push_back({r.name, said(r), std::nullopt, "only in old"});
        } else {
            const Said o = said(r), n = said(*found->second);
            rows.push_back({r.name, o, n, o == n ? "same" : "differs"});
        }
    }
    for (const RowReport& r : b.rows) {
        if (in_old.count(r.name) == 0) rows.push_back({r.name, std::nullopt, said(r), "only in new"});
    }
    return rows;
}

ComparedSide side_of(const ExactnessRecord& r) { return {r.machine, r.date, r.version}; }

std::vector<Difference> differences(const ExactnessRecord& a, const ExactnessRecord& b) {
    std::vector<Difference> d = head_differences(a.machine, a.version, b.machine, b.version);
    const auto range = [](const Range& r) {
        return formatted("[0x%llX, 0x%llX)", static_cast<unsigned long long>(r.lo),
                         static_cast<unsigned long long>(r.hi));
    };
    if (range(a.range) != range(b.range)) d.push_back({"range", range(a.range), range(b.range)});
    return d;
}

std::string as_table(const ExactnessRecord& a, const ExactnessRecord& b) {
    std::string out = comparison_head(side_of(a), side_of(b), differences(a, b));
    const std::vector<Compared> rows = compare(a, b);
    std::vector<const char*> names;
    for (const Compared& c : rows) names.push_back(c.name.c_str());
    const int w = column_width(names);
    out += formatted("%-*s %-44s %s\n", w, "", "old: wrong < 2^31, >= 2^31, first, 0 gives",
                     "new: the same");
    const auto side = [](const std::optional<Said>& s) {
        return s ? s->below + ", " + s->from + ", " + s->first + ", " + s->zero : std::string("-");
    };
    for (const Compared& c : rows) {
        out += formatted("%-*s %-44s %-44s %s\n", w, c.name.c_str(), side(c.old_said).c_str(),
                         side(c.new_said).c_str(), c.verdict.c_str());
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

ordered as_json(const ExactnessRecord& a, const ExactnessRecord& b) {
    ordered out = comparison_json(side_of(a), side_of(b), differences(a, b));
    const auto side = [](const std::optional<Said>& s) {
        if (!s) return ordered(nullptr);
        return ordered{{"wrong_below_2^31", s->below}, {"wrong_from_2^31", s->from},
                       {"first_wrong", s->first}, {"zero_gives", s->zero}};
    };
    for (const Compared& c : compare(a, b)) {
        out["rows"].push_back(
            {{"row", c.name}, {"old", side(c.old_said)}, {"new", side(c.new_said)}, {"change", c.verdict}});
    }
    return out;
}

}  // namespace

std::string format_exactness_comparison(const ExactnessRecord& old_record,
                                        const ExactnessRecord& new_record, OutputFormat format) {
    switch (format) {
        case OutputFormat::csv: return as_csv(old_record, new_record);
        case OutputFormat::json: return as_json(old_record, new_record).dump(2) + "\n";
        default: return as_table(old_record, new_record);
    }
}
