#include "exactness_comparison.h"

#include <unordered_map>

#include "driver/platform/text.h"

namespace exactness_comparison {

namespace {

Said said(const RowReport& r) {
    if (!r.missing.empty()) return {"n/a", "n/a", "n/a", "n/a"};
    const RowCheck& c = r.check;
    return {std::to_string(c.wrong.below_top_bit), std::to_string(c.wrong.from_top_bit),
            c.first ? input_text(c.first->x, r.lane_bits) + "->" + lane_text(c.first->gives) : "-",
            zero_text(c, "-")};
}

}  // namespace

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

}  // namespace exactness_comparison
