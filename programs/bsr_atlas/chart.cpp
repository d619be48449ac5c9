/*
 * Draws panels of points and lines as one SVG page, built up as text. chart_svg first has
 * keep_drawable remove what has no place on the axes, as the scales take logarithms of the lanes,
 * then sizes the page and draws each plot, the legend and the notes. Within a plot, a list of
 * taken boxes passes from the loop lines to the markers to the labels, and each label is put where
 * it covers least of what came before. The order of the text is also the order of painting, so
 * later parts lie over earlier ones.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "driver/platform/cpu.h"
#include "driver/platform/text.h"

namespace {

// The page and each plot inside it, in pixels; the room on the right is
// for the labels of the rightmost markers, the loops' names and the legend.
constexpr double page_width = 1250, plot_height = 640, panel_step = 730;
// The plot is 840 pixels wide. `top` is where the first plot starts, below the title and subtitle,
// and also what the legend and the page's height are measured from.
constexpr double left = 90, right = 930, top = 90;
// Text is never measured: a label's width is taken as its bytes times 6.6, an estimate for the 11
// pixel font. A change of that font size needs both figures changed.
constexpr double label_height = 13, char_width = 6.6;
// Comes to 1080. The loops' names start at 936, so they have the strip up to the legend to
// themselves.
constexpr double legend_x = right + 150;

// Every shape is centred on (x, y) and reaches 4 to 7 pixels from it. An open marker is painted
// white inside, not left transparent, so grid and loop lines do not show through. A shape name
// without a case here gives a polygon with no points, which draws nothing, so a new shape needs
// its case.
std::string marker(const char* shape_name, const char* colour, double x, double y, bool filled, bool dashed = false) {
    const std::string paint =
        formatted("fill=\"%s\" stroke=\"%s\" stroke-width=\"1.6\"%s", filled ? colour : "#ffffff", colour,
                  dashed ? " stroke-dasharray=\"2 1.5\"" : "");
    const std::string shape = shape_name;
    if (shape == "circle") return formatted("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" %s/>", x, y, paint.c_str());
    if (shape == "square") {
        return formatted("<rect x=\"%.1f\" y=\"%.1f\" width=\"9\" height=\"9\" %s/>", x - 4.5, y - 4.5, paint.c_str());
    }
    std::vector<std::pair<double, double>> points;
    // Offsets from the centre; y grows downwards in SVG, so the negative one is the tip at the
    // top.
    if (shape == "triangle") points = {{0, -6}, {5.5, 4}, {-5.5, 4}};
    if (shape == "diamond") points = {{0, -6.5}, {6.5, 0}, {0, 6.5}, {-6.5, 0}};
    if (shape == "plus") {
        points = {{-2, -6}, {2, -6}, {2, -2}, {6, -2}, {6, 2}, {2, 2}, {2, 6}, {-2, 6}, {-2, 2}, {-6, 2}, {-6, -2}, {-2, -2}};
    }
    if (shape == "cross") {
        points = {{-5, -6.5}, {0, -1.5}, {5, -6.5}, {6.5, -5}, {1.5, 0}, {6.5, 5}, {5, 6.5}, {0, 1.5}, {-5, 6.5},
                  {-6.5, 5}, {-1.5, 0}, {-6.5, -5}};
    }
    if (shape == "star") {
        // Ten corners 36 degrees apart, alternately 7 and 3 pixels out. The quarter turn taken off
        // puts the first one straight up, at (0, -7).
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 == 0 ? 7 : 3;
            const double a = std::numbers::pi / 5 * i - std::numbers::pi / 2;
            points.push_back({r * std::cos(a), r * std::sin(a)});
        }
    }
    std::string list;
    for (const auto& [dx, dy] : points) list += formatted("%.1f,%.1f ", x + dx, y + dy);
    return "<polygon points=\"" + list + "\" " + paint + "/>";
}

// Kind 0 draws nothing, 2 draws two black circles, and other values draw one circle in the point's
// colour. Only the inner circle has the class, so a ringed mark counts once as a pick.
std::string ring(int kind, const char* colour, double x, double y) {
    if (kind == 0) return "";
    std::string out = formatted("<circle class=\"pick\" cx=\"%.1f\" cy=\"%.1f\" r=\"11\" fill=\"none\" stroke=\"%s\" "
                                "stroke-width=\"1.5\"/>",
                                x, y, kind == 2 ? "#000000" : colour);
    if (kind == 2) {
        out += formatted("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"14\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\"/>",
                         x, y);
    }
    return out;
}

// A rectangle in pixels, with x0 <= x1 and y0 <= y1, y0 being the upper edge.
struct Box {
    double x0, y0, x1, y1;
    // The shared area in square pixels; boxes that merely touch share none. (0, 0, 10, 10) and (5,
    // 8, 15, 18) share 5 by 2, so 10.
    double overlap(const Box& o) const {
        const double w = std::min(x1, o.x1) - std::max(x0, o.x0);
        const double h = std::min(y1, o.y1) - std::max(y0, o.y0);
        return w > 0 && h > 0 ? w * h : 0;
    }
};

// A scale from data to pixels.
struct Axis {
    // `from` is the pixel of `lo` and `to` that of `hi`; from may be the larger, which is how the
    // y axis grows upwards. The ends must differ, and on a logarithmic axis they and the values
    // must be above 0.
    double lo, hi, from, to;
    bool logarithmic;
    double at(double v) const {
        // On a logarithmic axis of 1 to 100 from pixel 730 to 90, the value 10 has t = 0.5 and
        // lands at 410.
        const double t = logarithmic ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                                     : (v - lo) / (hi - lo);
        return from + t * (to - from);
    }
};

// Ticks at 1, 2 or 5 times a power of ten, about eight of them, from 0 (or
// below it, where a figure is negative) to at least `hi`.
std::vector<double> linear_ticks(double lo, double hi) {
    // For 0 to 14.7 this is 1.84, of magnitude 1, so the step becomes 2 and the ticks run from 0
    // to 16. `hi` must be above `lo`, or the logarithm has no finite value.
    const double raw = (hi - lo) / 8;
    const double magnitude = std::pow(10, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    }
    // With a step of 2, a `lo` of -0.3 starts the ticks at -2, and 0 is still one of them, as the
    // start is a whole number of steps.
    std::vector<double> ticks{std::min(0.0, std::floor(lo / step) * step)};
    while (ticks.back() < hi) ticks.push_back(ticks.back() + step);
    return ticks;
}

// The nearest of 1, 2 and 5 times a power of ten at or below `v` (or at or
// above it), for the ends of the logarithmic axis.
double nice_below(double v) {
    // Needs v above 0. For 0.45 the decade is 0.1; 0.5 is too large, so the result is 0.2.
    const double decade = std::pow(10, std::floor(std::log10(v)));
    for (double m : {5.0, 2.0, 1.0}) {
        if (m * decade <= v) return m * decade;
    }
    // The decade is at most v by arithmetic, so only rounding can bring the loop to its end
    // without a result.
    return decade;
}

// The mirror of nice_below: 35.2 has the decade 10, passes over 10 and 20, and gives 50. The 10 in
// the list covers values above five decades' worth, such as 70, which gives 100.
double nice_above(double v) {
    const double decade = std::pow(10, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * decade >= v) return m * decade;
    }
    return 10 * decade;
}

std::vector<double> log_ticks(double lo, double hi) {
    std::vector<double> ticks;
    // The small tolerances keep ticks that equal an end of the axis, since repeated multiplying
    // may leave them a rounding error off. From 0.2 to 50 the ticks are 0.2, 0.5, 1, 2, 5, 10, 20
    // and 50.
    for (double decade = std::pow(10, std::floor(std::log10(lo))); decade < hi * 1.0001; decade *= 10) {
        for (double m : {1.0, 2.0, 5.0}) {
            if (decade * m >= lo * 0.9999 && decade * m <= hi * 1.0001) ticks.push_back(decade * m);
        }
    }
    return ticks;
}

// A plot's scales: net~ across from 0 (or below, where a figure is
// negative), lanes per cycle up, each to what the panel holds.
struct Scales {
    std::vector<double> x_ticks;
    Axis x, y;
};

Scales scales_of(const ChartPanel& panel, double plot_top) {
    // These starting values give a panel without points usable axes, and keep net 0 and 1 lane per
    // cycle within every plot.
    double net_min = 0, net_max = 1, lanes_min = 1, lanes_max = 1;
    for (const ChartPoint& p : panel.points) {
        // A point without an interval counts as one of no width. The point itself is compared as
        // well, so it is covered even where its interval does not hold it.
        const Interval n = p.net_interval.value_or(Interval{p.net, p.net});
        const Interval l = p.lanes_interval.value_or(Interval{p.lanes, p.lanes});
        net_min = std::min({net_min, p.net, n.lo});
        net_max = std::max({net_max, p.net, n.hi});
        lanes_min = std::min({lanes_min, p.lanes, l.lo});
        lanes_max = std::max({lanes_max, p.lanes, l.hi});
    }
    for (const ChartLine& line : panel.lines) {
        lanes_min = std::min(lanes_min, line.lanes);
        lanes_max = std::max(lanes_max, line.lanes);
    }
    std::vector<double> x_ticks = linear_ticks(net_min, net_max * 1.05);
    // The axis ends on its first and last tick, so the outermost grid lines fall on the frame.
    const Axis x{x_ticks.front(), x_ticks.back(), left, right, false};
    // Lanes from 1 to 32 give nice_below(0.9) = 0.5 and nice_above(35.2) = 50. The floor of 0.001
    // keeps the lower end above 0, which the logarithm needs. The bottom pixel is given first, so
    // more lanes lie higher.
    const Axis y{nice_below(std::max(lanes_min * 0.9, 1e-3)), nice_above(lanes_max * 1.1), plot_top + plot_height,
                 plot_top, true};
    // The ticks may be moved out now, as x has already copied the two it needs.
    return {std::move(x_ticks), x, y};
}

// The heading, the grid, the frame and the axes' names.
std::string frame(const std::string& heading, const Scales& scales, double plot_top) {
    const double plot_bottom = plot_top + plot_height;
    const Axis& x = scales.x;
    const Axis& y = scales.y;
    std::string svg = formatted("<text class=\"panel\" x=\"%.0f\" y=\"%.0f\" font-size=\"14\" font-weight=\"bold\">",
                                left, plot_top - 12) +
                      xml_text(heading) + "</text>\n";
    for (double v : scales.x_ticks) {
        svg += formatted("<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#e4e4e4\"/>"
                         "<text x=\"%.1f\" y=\"%.0f\" font-size=\"12\" text-anchor=\"middle\">%g</text>\n",
                         x.at(v), plot_top, x.at(v), plot_bottom, x.at(v), plot_bottom + 18, v);
    }
    // The ticks come from the axis's own rounded ends, not from the data, so the top and bottom of
    // the frame are labelled too.
    for (double v : log_ticks(y.lo, y.hi)) {
        svg += formatted("<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#e4e4e4\"/>"
                         "<text x=\"%.0f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"end\">%g</text>\n",
                         left, y.at(v), right, y.at(v), left - 8, y.at(v) + 4, v);
    }
    svg += formatted("<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"#888888\"/>\n",
                     left, plot_top, right - left, plot_bottom - plot_top);
    svg += formatted("<text class=\"axis\" x=\"%.0f\" y=\"%.0f\" font-size=\"13\" text-anchor=\"middle\">"
                     "net~: core cycles per step without the feedback addition (latency)</text>\n",
                     (left + right) / 2, plot_bottom + 44);
    // Turned about its own anchor point, so it stays centred on the plot's height, at x = 24.
    svg += formatted("<text class=\"axis\" x=\"24\" y=\"%.0f\" font-size=\"13\" text-anchor=\"middle\" "
                     "transform=\"rotate(-90 24 %.0f)\">lanes per cycle over an array in L1 "
                     "(array~; logarithmic)</text>\n",
                     (plot_top + plot_bottom) / 2, (plot_top + plot_bottom) / 2);
    return svg;
}

// The loops: a dashed line each, its name at the right end (names of
// lines too close to part joined in one, and left out where they would
// cover what `taken` holds); no label may cross a line.
std::string loop_lines(const std::vector<ChartLine>& given, const Axis& y, std::vector<Box>& taken) {
    std::vector<ChartLine> lines = given;
    // Most lanes first means top to bottom on the page, so `ly - name_y` below is never negative.
    std::sort(lines.begin(), lines.end(), [](const ChartLine& a, const ChartLine& b) { return a.lanes > b.lanes; });
    std::string svg, name;
    double name_y = 0;
    // Writes the name gathered so far, if its box is free, and clears it in either case. A name
    // that is left out still has its line, with the tooltip on it.
    const auto flush = [&] {
        if (name.empty()) return;
        const Box box{right + 6, name_y - label_height + 4, right + 6 + char_width * static_cast<double>(name.size()),
                      name_y + 6};
        if (std::none_of(taken.begin(), taken.end(), [&](const Box& b) { return b.overlap(box) > 0; })) {
            svg += formatted("<text class=\"loop-label\" x=\"%.0f\" y=\"%.1f\" font-size=\"11\" fill=\"#555555\">",
                             right + 6, name_y + 4) +
                   xml_text(name) + "</text>\n";
            taken.push_back(box);
        }
        name.clear();
    };
    for (const ChartLine& line : lines) {
        const double ly = y.at(line.lanes);
        svg += "<g class=\"compiler-loop\"><title>" + xml_text(line.tooltip) + "</title>" +
               formatted("<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#777777\" stroke-width=\"1.2\" "
                         "stroke-dasharray=\"6 4\"/></g>\n",
                         left, ly, right, ly);
        // The strip ends at the frame and the names start 6 pixels beyond it, so a line keeps
        // point labels off it without blocking its own name.
        taken.push_back({left, ly - 1.5, right, ly + 1.5});
        // Measured from the first line of the group, not the one before. Lines at 200, 208 and 215
        // give one joint name for the first two, and the third, 15 below the first, starts a new
        // one.
        if (!name.empty() && ly - name_y < label_height) {
            name += ", " + line.label;
            continue;
        }
        flush();
        name = line.label;
        name_y = ly;
    }
    // The loop writes a name only when a later line starts the next, so the last one is still
    // waiting here.
    flush();
    return svg;
}

// A point's marker with its whiskers and ring, its tooltip and its proof
// as the group's class.
std::string point_mark(const ChartPoint& p, double px, double py, const Scales& scales) {
    std::string whiskers;
    if (p.net_interval) {
        whiskers += formatted("<line class=\"interval\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                              "stroke=\"%s\"/>",
                              scales.x.at(p.net_interval->lo), py, scales.x.at(p.net_interval->hi), py, p.colour);
    }
    // A lower end at or below 0 has no place on the logarithmic axis.
    if (p.lanes_interval && p.lanes_interval->lo > 0) {
        whiskers += formatted("<line class=\"interval\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                              "stroke=\"%s\"/>",
                              px, scales.y.at(p.lanes_interval->lo), px, scales.y.at(p.lanes_interval->hi), p.colour);
    }
    // `filled` counts only for a checked point: an unchecked one is drawn open and dashed whatever
    // it says.
    const char* proof = !p.checked ? "unchecked" : p.filled ? "exact" : "inexact";
    return "<g class=\"method " + std::string(proof) + "\"><title>" + xml_text(p.tooltip) + "</title>" +
           marker(p.shape, p.colour, px, py, p.filled && p.checked, !p.checked) + whiskers +
           ring(p.ring, p.colour, px, py) + "</g>\n";
}

// Where a label of `width` beside the marker at (px, py) covers least of
// `taken`: right of the marker, left of it, or moved up or down, within
// the plot and the page.
struct Placement {
    // `box` is the area the label takes up; (tx, ty) is where its text starts, on the baseline.
    // `on_left` tells point_labels which edge a leader line should meet.
    Box box;
    double tx, ty;
    bool on_left;
};
Placement place_label(double px, double py, double width, const std::vector<Box>& taken, double plot_top) {
    Placement best{};
    double best_cost = 1e18;
    for (int step = 0; step < 60; ++step) {
        // Offsets alternate down and up in steps of 10.4 pixels: 0, 0, 10.4, -10.4, 20.8 and so on
        // to 301.6 either way. The second 0 costs the same as the first and changes nothing.
        const double dy = (step % 2 == 0 ? 1 : -1) * (step / 2) * label_height * 0.8;
        for (bool on_left : {false, true}) {
            const double tx = on_left ? px - 12 - width : px + 12;
            const double ty = py + 4 + dy;
            const Box box{tx, ty - label_height + 2, tx + width, ty + 3};
            // A move costs 2 a pixel and the left side 4, against 50 for each square pixel
            // covered. One step costs 20.8, so covering even half a square pixel, 25, is worse
            // than moving one step.
            double cost = std::abs(dy) * 2 + (on_left ? 4 : 0);
            for (const Box& other : taken) cost += other.overlap(box) * 50;
            // Leaving the plot is made very dear but not forbidden, so some place is always found.
            // The right limit is the page's edge, not the frame's, which lets labels of the
            // rightmost markers run past the frame.
            if (box.x0 < left || box.x1 > page_width - 10 || box.y0 < plot_top || box.y1 > plot_top + plot_height) {
                cost += 1e6;
            }
            // Only a lower cost replaces the best, so of equal places the one tried first stays.
            if (cost < best_cost) {
                best_cost = cost;
                best = {box, tx, ty, on_left};
            }
        }
    }
    return best;
}

// The labels, the picks' and the highest markers' first, each where it
// overlaps least, with a leader line where it had to move.
std::string point_labels(const ChartPanel& panel, const Scales& scales, std::vector<Box>& taken, double plot_top) {
    // Pointers into `panel.points`, so that sorting leaves the panel as it is. Points without a
    // label are drawn but take no part here.
    std::vector<const ChartPoint*> by_height;
    for (const ChartPoint& p : panel.points) {
        if (!p.label.empty()) by_height.push_back(&p);
    }
    // The order matters because labels are placed one at a time and never moved again: a double
    // ring comes before a single one, and the first labels have the most free room.
    std::sort(by_height.begin(), by_height.end(), [](const ChartPoint* a, const ChartPoint* b) {
        return a->ring != b->ring ? a->ring > b->ring : a->lanes > b->lanes;
    });
    std::string labels;
    for (const ChartPoint* p : by_height) {
        const double px = scales.x.at(p->net), py = scales.y.at(p->lanes);
        const Placement best =
            place_label(px, py, char_width * static_cast<double>(p->label.size()), taken, plot_top);
        taken.push_back(best.box);
        // A label one step away, 10.4 pixels, is near enough to go without a line; from two steps,
        // 20.8, a line runs to the side facing its marker.
        if (std::abs(best.ty - (py + 4)) > label_height) {
            labels += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#aaaaaa\"/>\n", px, py,
                                best.on_left ? best.box.x1 : best.box.x0, best.ty - 4);
        }
        labels += formatted("<text class=\"label\" x=\"%.1f\" y=\"%.1f\" font-size=\"11\"%s>", best.tx, best.ty,
                            p->ring == 2 ? " font-weight=\"bold\"" : "") +
                  xml_text(p->label) + "</text>\n";
    }
    return labels;
}

// One plot, from `plot_top` down: grid, axes, loops, whiskers, markers,
// rings and labels. `taken` holds what labels must keep clear of (the
// legend); whiskers and markers are drawn first, each keeping labels off it.
std::string plot(const ChartPanel& panel, double plot_top, std::vector<Box> taken) {
    const Scales scales = scales_of(panel, plot_top);
    // Loop names are placed before any marker is in `taken`, so they avoid just the legend, the
    // lines and each other.
    std::string svg = frame(panel.heading, scales, plot_top) + loop_lines(panel.lines, scales.y, taken);
    std::string marks;
    for (const ChartPoint& p : panel.points) {
        const double px = scales.x.at(p.net), py = scales.y.at(p.lanes);
        // All the markers are entered before point_labels runs, so that a label keeps clear of
        // markers later in the list as well.
        taken.push_back({px - 8, py - 8, px + 8, py + 8});
        marks += point_mark(p, px, py, scales);
    }
    return svg + marks + point_labels(panel, scales, taken, plot_top);
}

}  // namespace

const std::vector<Shape>& level_shapes() {
    // Built once, on the first call. Several levels may share a name, and the first of them gives
    // the shape for it.
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> distinct;
        for (const Level& level : levels()) {
            const bool named = std::any_of(distinct.begin(), distinct.end(),
                                           [&](const Shape& s) { return std::string(s.level) == level.name; });
            if (!named) distinct.push_back({level.name, level.shape});
        }
        return distinct;
    }();
    return shapes;
}

const char* shape_of_level(const std::string& level) {
    for (const Shape& s : level_shapes()) {
        if (level == s.level) return s.name;
    }
    // A level that is not in the table still gets a visible marker.
    return "circle";
}

const char* palette_colour(std::size_t index) {
    static constexpr const char* colours[] = {"#4e79a7", "#e15759", "#59a14f", "#f28e2b",
                                              "#b07aa1", "#76b7b2", "#9c755f", "#edc948"};
    // The colours repeat after eight: index 8 has the colour of index 0.
    return colours[index % std::size(colours)];
}

// Needed for all text from outside that goes into the SVG, as a bare & or < would break the
// document.
std::string xml_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Control characters, line breaks and tabs among them, are dropped. The cast
                // matters where char is signed: the bytes of UTF-8 letters would be negative there
                // and be dropped as well.
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        }
    }
    return out;
}

namespace {

// Only what has a finite place on both axes is drawn: the rest is taken
// out of `panels` and named, a note per panel.
std::vector<std::string> keep_drawable(std::vector<ChartPanel>& panels) {
    std::vector<std::string> notes;
    for (ChartPanel& panel : panels) {
        std::vector<std::string> left_out;
        // The predicate also collects the names; erase_if asks it once for each element, so
        // nothing is listed twice.
        std::erase_if(panel.points, [&](const ChartPoint& p) {
            const bool drawn = std::isfinite(p.net) && std::isfinite(p.lanes) && p.lanes > 0;
            // A point without a label is named by its tooltip, so the note still says which one is
            // gone.
            if (!drawn) left_out.push_back(p.label.empty() ? p.tooltip : p.label);
            return !drawn;
        });
        std::erase_if(panel.lines, [&](const ChartLine& l) {
            const bool drawn = std::isfinite(l.lanes) && l.lanes > 0;
            if (!drawn) left_out.push_back(l.label);
            return !drawn;
        });
        // A bad interval costs a point only its whisker, not its place in the plot. For lanes, a
        // lower end at or below 0 counts as bad, the axis being logarithmic.
        for (ChartPoint& p : panel.points) {
            const auto finite = [](const std::optional<Interval>& i) {
                return !i || (std::isfinite(i->lo) && std::isfinite(i->hi));
            };
            if (!finite(p.net_interval)) p.net_interval.reset();
            if (!finite(p.lanes_interval) || (p.lanes_interval && p.lanes_interval->lo <= 0)) p.lanes_interval.reset();
        }
        if (!left_out.empty()) {
            notes.push_back(panel.heading + ", not drawn (no net~ or lanes per cycle): " + joined(left_out));
        }
    }
    return notes;
}

// The footnotes a line each, wrapped to the page.
std::vector<std::string> note_lines_of(const std::vector<std::string>& notes) {
    std::vector<std::string> lines;
    for (const std::string& note : notes) {
        const std::string text = wrapped(note, 180, "    ");
        // Cuts at each newline: "ab\ncd" gives "ab" and "cd". An empty note, or a newline at the
        // very end, adds no line.
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(at, end - at));
        }
    }
    return lines;
}

std::string legend_svg(const std::vector<LegendEntry>& legend) {
    std::string svg = "<g class=\"legend\">\n";
    double ly = top + 10;
    for (const LegendEntry& e : legend) {
        // The first kind that applies decides the sample: a dashed line, a ring or a marker. An
        // entry with none of them is a heading, set in bold.
        if (e.line) {
            svg += formatted("<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"#777777\" "
                             "stroke-dasharray=\"6 4\"/>",
                             legend_x, ly - 4, legend_x + 16, ly - 4);
        } else if (e.ring != 0) {
            svg += ring(e.ring, e.colour, legend_x + 8, ly - 4);
        } else if (e.shape != nullptr) {
            svg += marker(e.shape, e.colour, legend_x + 8, ly - 4, e.filled, e.unchecked);
        }
        svg += formatted("<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\"%s>", legend_x + 26, ly,
                         e.shape == nullptr && !e.line && e.ring == 0 ? " font-weight=\"bold\"" : "") +
               xml_text(e.text) + "</text>\n";
        // chart_svg reckons with the same 22 pixels an entry for the legend's bottom, so the two
        // must change together.
        ly += 22;
    }
    return svg + "</g>\n";
}

std::string notes_svg(const std::vector<std::string>& note_lines, double from_y) {
    if (note_lines.empty()) return "";
    std::string svg = "<g class=\"notes\">\n";
    double ny = from_y;
    for (const std::string& line : note_lines) {
        svg += formatted("<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\" fill=\"#8a1c1c\">", left, ny) + xml_text(line) +
               "</text>\n";
        // The same 16 pixels a line stand in chart_svg's notes_height; a larger step here alone
        // would run the notes off the page.
        ny += 16;
    }
    return svg + "</g>\n";
}

// Leaves the svg element open for chart_svg to close. The viewBox equals the size, so one unit is
// one pixel at the page's own size.
std::string page_head(const std::string& title, const std::string& subtitle, double height) {
    std::string svg = formatted(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"DejaVu Sans, Arial, sans-serif\">\n"
        "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n",
        page_width, height, page_width, height);
    svg += "<title>" + xml_text(title) + "</title>\n";
    svg += formatted("<text x=\"%.0f\" y=\"34\" font-size=\"19\" font-weight=\"bold\">", left) + xml_text(title) +
           "</text>\n";
    svg += formatted("<text x=\"%.0f\" y=\"58\" font-size=\"13\" fill=\"#444444\">", left) + xml_text(subtitle) +
           "</text>\n";
    return svg;
}

}  // namespace

std::string chart_svg(const std::string& title, const std::string& subtitle, const std::vector<ChartPanel>& given,
                      const std::vector<LegendEntry>& legend, const std::vector<std::string>& footnotes) {
    // A copy, because keep_drawable takes points and lines out. It has to run before anything is
    // plotted, as the scales count on finite figures and lanes above 0.
    std::vector<ChartPanel> panels = given;
    std::vector<std::string> notes = footnotes;
    for (std::string& note : keep_drawable(panels)) notes.push_back(std::move(note));
    const std::vector<std::string> note_lines = note_lines_of(notes);
    const double legend_bottom = top + 40 + 22 * static_cast<double>(legend.size());
    // At least one panel's height is kept, even with no panels. Two panels give 90 + 1460 = 1550.
    const double plots_bottom = top + panel_step * static_cast<double>(std::max<std::size_t>(panels.size(), 1));
    const double notes_height = note_lines.empty() ? 0 : 20 + 16 * static_cast<double>(note_lines.size());
    // The taller of the two columns sets the height, so a long legend beside a single plot is not
    // cut off.
    std::string svg = page_head(title, subtitle, std::max(plots_bottom + notes_height, legend_bottom + 20));
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // Later plots start 20 pixels lower, to part their headings from the axis names above. The
        // second starts at 840 and ends at 1480, its axis name at 1524, still above the plots'
        // bottom at 1550.
        const double plot_top = top + panel_step * static_cast<double>(i) + (i > 0 ? 20 : 0);
        // The legend is beside the first plot: its labels keep clear of it.
        std::vector<Box> taken;
        if (i == 0) taken.push_back({legend_x - 10, top - 10, page_width, legend_bottom});
        svg += plot(panels[i], plot_top, taken);
    }
    return svg + legend_svg(legend) + notes_svg(note_lines, plots_bottom + 10) + "</svg>\n";
}
