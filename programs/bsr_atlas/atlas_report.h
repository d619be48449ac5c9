// The atlas as a table, as markdown to paste into an issue or a README, or
// as a JSON record with the head of the other tools' records.
#ifndef BSR_ATLAS_ATLAS_REPORT_H
#define BSR_ATLAS_ATLAS_REPORT_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "atlas.h"
#include "driver/command_line/command_line_types.h"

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

// A verdict as the reports name it: "vectors, AVX2", "64-bit lanes, SSE4.1".
std::string verdict_name(const Level& level, unsigned lane_bits);

// A lane width's picks in the atlas's and the fleet's grids, a line per
// level: the level ("one value, x86-64", grid_level) and the two picks.
struct GridLine {
    std::string level, latency, batch;
};
std::string grid_level(const Level& level);
// The grid under its titles, the picks side by side where they fit the
// output's width, else the latency picks above the batch picks.
std::string picks_grid(const std::vector<GridLine>& lines);

// What stands beside a grid's picks, each with the levels it does so at,
// in the order first said: a line each, "  WHAT (at SSE4.1, AVX2)".
class AtLevels {
  public:
    void add(const std::string& what, const Level& level);
    std::string lines() const;

  private:
    std::vector<std::pair<std::string, std::string>> said_;  // what, the levels' names
};

#endif
