// The atlas as a table, as markdown to paste into an issue or a README, or
// as a JSON record with the head of the other tools' records.
#ifndef BSR_ATLAS_ATLAS_REPORT_H
#define BSR_ATLAS_ATLAS_REPORT_H

#include <cstddef>
#include <string>

#include "atlas.h"
#include "command_line_types.h"

// Each shows what `view` asks for: its lane widths and levels.
std::string atlas_table(const Atlas& atlas, const AtlasView& view = {});
std::string atlas_markdown(const Atlas& atlas, const AtlasView& view = {});
// JSON text, indented, with a newline at its end: the methods and verdicts
// shown, and the two records the atlas was drawn from, whole, so that
// --from and --fleet take it alone.
std::string atlas_json_text(const Atlas& atlas, const AtlasView& view = {});

// The figures of a method as the reports print them: "13.31 ±0.03", "-".
std::string net_text(const Method& method);
std::string cycles_text(const Method& method);
std::string lanes_text(const Method& method);
// The batch figure the verdict ranks by (Method::batch): "10.86 ±0.50".
std::string batch_text(const Method& method);

// Where a verdict's continuation lines start: under the text after its
// label ("  lowest latency:  "), in the atlas's and the fleet's reports.
inline constexpr std::size_t verdict_indent = 20;
// A verdict's line, "  label:  text", wrapped to the output's width under
// its text.
std::string verdict_line(const char* label, const std::string& text);

#endif
