#include "record_notes.h"

#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "driver/records/state_notes.h"

std::vector<std::string> record_notes(const Atlas& atlas) {
    std::vector<std::string> notes;
    if (!atlas.changed().empty()) notes.push_back("record " + atlas.changed());
    if (atlas.stats.run.interrupted) {
        notes.push_back(formatted("interrupted: %u of %u rounds timed", atlas.stats.run.rounds, atlas.stats.run.repeat));
    }
    if (atlas.exactness.interrupted) notes.push_back("interrupted: the check did not reach every row");
    for (const std::string& effect : atlas.stats.run.effects) notes.push_back("effects: " + printable(effect));
    notes.push_back("state: " + printable(state_note(atlas.stats)));
    const Coverage& coverage = atlas.stats.coverage;
    if (!(coverage == Coverage{})) notes.push_back("covers: " + coverage.text());
    for (const Caveat& caveat : atlas.caveats()) notes.push_back("caveat: " + caveat_text(caveat));
    return notes;
}

std::vector<std::string> row_caveats(const Atlas& atlas, const Method& method) {
    std::vector<std::string> texts;
    const std::vector<Caveat> all = atlas.caveats();
    for (const Caveat* caveat : caveats_of(all, method.facts())) texts.push_back(caveat_text(*caveat));
    return texts;
}

std::string marked_name(const Atlas& atlas, const Method& method) {
    return method.name + (row_caveats(atlas, method).empty() ? "" : caveat_mark);
}
