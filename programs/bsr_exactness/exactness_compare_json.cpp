#include "exactness_compare.h"

#include "driver/records/record_json.h"
#include "exactness_comparison.h"

using namespace exactness_comparison;

std::string exactness_comparison_json_text(const ExactnessRecord& a, const ExactnessRecord& b) {
    using ordered = nlohmann::ordered_json;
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
    return out.dump(2) + "\n";
}

