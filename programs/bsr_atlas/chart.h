// The atlas's charts: an SVG page that a browser opens as it is, one plot
// per lane width, one above the other, each net~ across (linear) against
// lanes per cycle up (logarithmic), a marker per point with its intervals
// as whiskers, a ring around a pick, and a dashed line per compiler's
// loop. Labels are placed where they cover no marker, line or other label.
#ifndef BSR_ATLAS_CHART_H
#define BSR_ATLAS_CHART_H

#include <optional>
#include <string>
#include <vector>

#include "driver/measuring/statistics.h"

// The markers of the levels (levels.def), each level's name once in the
// order of the list, and the colours to tell points apart by (levels, or
// machines).
struct Shape {
    const char* level;
    const char* name;  // circle, plus, square, triangle, diamond, star; cross: beyond every level
};
const std::vector<Shape>& level_shapes();
const char* shape_of_level(const std::string& level);
// Colours that stay apart for the colour-blind, the first for a level or
// a machine.
const char* palette_colour(std::size_t index);

struct ChartPoint {
    double net = 0, lanes = 0;
    std::optional<Interval> net_interval{}, lanes_interval{};
    const char* shape = "circle";
    const char* colour = "#4e79a7";
    bool filled = true;       // exact; hollow: wrong for some inputs
    bool checked = true;      // false: not checked, hollow with a dashed outline
    std::string label{};      // drawn beside it; empty: in its tooltip only
    std::string tooltip{};
    // A ring around it: 1 a machine's own pick, 2 the pick (of one machine,
    // or of the fleet).
    int ring = 0;
};

// A compiler's own loop, or the dispatcher: lanes per cycle, no latency.
struct ChartLine {
    double lanes = 0;
    std::string label;  // "gcc v3"
    std::string tooltip;
};

struct ChartPanel {
    std::string heading;
    std::vector<ChartPoint> points;
    std::vector<ChartLine> lines;
};

// Points and lines without a finite figure are not drawn (a withheld
// net~ has none): the chart names them under its plots instead, with
// whatever else the records say beside their figures (`footnotes`).

struct LegendEntry {
    const char* shape;
    const char* colour;
    bool filled;
    int ring;
    std::string text;
    bool line = false;       // a dashed line instead of a marker
    bool unchecked = false;  // the marker's outline dashed, as a point not checked
};

std::string chart_svg(const std::string& title, const std::string& subtitle, const std::vector<ChartPanel>& panels,
                      const std::vector<LegendEntry>& legend, const std::vector<std::string>& footnotes = {});

// A text fit for XML: & < > " ' as entities, control characters dropped.
std::string xml_text(const std::string& text);

#endif
