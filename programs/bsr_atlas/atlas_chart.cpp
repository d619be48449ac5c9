#include "atlas_chart.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "text.h"

namespace {

// The page and the plot inside it, in pixels; the room on the right is for
// the labels of the rightmost markers and the legend.
constexpr double page_width = 1250, page_height = 820;
constexpr double left = 90, right = 930, top = 90, bottom = 730;
constexpr double label_height = 13, char_width = 6.6;

struct Style {
    const char* level;
    const char* shape;  // circle, plus, square, triangle, diamond, star
    const char* colour;
};
constexpr Style styles[] = {
    {"x86-64", "circle", "#4e79a7"},  {"LZCNT", "plus", "#9c755f"},
    {"SSSE3", "square", "#f28e2b"},   {"SSE4.1", "triangle", "#59a14f"},
    {"AVX2", "diamond", "#e15759"},   {"AVX-512", "star", "#b07aa1"},
};

const Style& style_of(const Method& m) {
    const Level* level = level_of(m);
    for (const Style& s : styles) {
        if (level != nullptr && std::string(level->name) == s.level) return s;
    }
    return styles[0];
}

std::string marker(const Style& s, double x, double y, bool filled) {
    const std::string paint = formatted("fill=\"%s\" stroke=\"%s\" stroke-width=\"1.6\"",
                                        filled ? s.colour : "#ffffff", s.colour);
    const std::string shape = s.shape;
    if (shape == "circle") return formatted("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" %s/>", x, y, paint.c_str());
    if (shape == "square") {
        return formatted("<rect x=\"%.1f\" y=\"%.1f\" width=\"9\" height=\"9\" %s/>", x - 4.5, y - 4.5,
                         paint.c_str());
    }
    std::vector<std::pair<double, double>> points;
    if (shape == "triangle") points = {{0, -6}, {5.5, 4}, {-5.5, 4}};
    if (shape == "diamond") points = {{0, -6.5}, {6.5, 0}, {0, 6.5}, {-6.5, 0}};
    if (shape == "plus") {
        points = {{-2, -6}, {2, -6}, {2, -2}, {6, -2}, {6, 2}, {2, 2},
                  {2, 6},   {-2, 6}, {-2, 2}, {-6, 2}, {-6, -2}, {-2, -2}};
    }
    if (shape == "star") {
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

struct Box {
    double x0, y0, x1, y1;
    double overlap(const Box& o) const {
        const double w = std::min(x1, o.x1) - std::max(x0, o.x0);
        const double h = std::min(y1, o.y1) - std::max(y0, o.y0);
        return w > 0 && h > 0 ? w * h : 0;
    }
};

// A scale from data to pixels, with its ticks.
struct Axis {
    double lo, hi, from, to;
    bool logarithmic;
    double at(double v) const {
        const double t = logarithmic ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                                     : (v - lo) / (hi - lo);
        return from + t * (to - from);
    }
};

// Ticks at 1, 2 or 5 times a power of ten, about eight of them, from 0 (or
// below it, where a figure is negative) to at least `hi`.
std::vector<double> linear_ticks(double lo, double hi) {
    const double raw = (hi - lo) / 8;
    const double magnitude = std::pow(10, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    }
    std::vector<double> ticks{std::min(0.0, std::floor(lo / step) * step)};
    while (ticks.back() < hi) ticks.push_back(ticks.back() + step);
    return ticks;
}

// The nearest of 1, 2 and 5 times a power of ten at or below `v` (or at or
// above it), for the ends of the logarithmic axis.
double nice_below(double v) {
    const double decade = std::pow(10, std::floor(std::log10(v)));
    for (double m : {5.0, 2.0, 1.0}) {
        if (m * decade <= v) return m * decade;
    }
    return decade;
}

double nice_above(double v) {
    const double decade = std::pow(10, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * decade >= v) return m * decade;
    }
    return 10 * decade;
}

std::vector<double> log_ticks(double lo, double hi) {
    std::vector<double> ticks;
    for (double decade = std::pow(10, std::floor(std::log10(lo))); decade < hi * 1.0001; decade *= 10) {
        for (double m : {1.0, 2.0, 5.0}) {
            if (decade * m >= lo * 0.9999 && decade * m <= hi * 1.0001) ticks.push_back(decade * m);
        }
    }
    return ticks;
}

}  // namespace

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
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        }
    }
    return out;
}

namespace {

struct Point {
    const Method* method;
    double net, lanes;
};

// One plot: the methods of one lane width, from `plot_top` to `plot_bottom`,
// under a heading; its grid, axes, markers and labels. `taken` holds
// what labels must keep clear of (the legend), and gains this plot's.
std::string plot(const std::vector<Point>& points, const std::vector<const Method*>& loops, double plot_top,
                 double plot_bottom, const std::string& heading, std::vector<Box>& taken) {
    double net_min = 0, net_max = 1, lanes_min = 1, lanes_max = 1;
    for (const Point& p : points) {
        net_min = std::min(net_min, p.net);
        net_max = std::max(net_max, p.net);
        lanes_min = std::min(lanes_min, p.lanes);
        lanes_max = std::max(lanes_max, p.lanes);
    }
    for (const Method* loop : loops) {
        lanes_min = std::min(lanes_min, *loop->batch());
        lanes_max = std::max(lanes_max, *loop->batch());
    }
    const std::vector<double> x_ticks = linear_ticks(net_min, net_max * 1.05);
    const Axis x{x_ticks.front(), x_ticks.back(), left, right, false};
    const Axis y{nice_below(lanes_min * 0.9), nice_above(lanes_max * 1.1), plot_bottom, plot_top, true};

    std::string svg = formatted("<text class=\"panel\" x=\"%.0f\" y=\"%.0f\" font-size=\"14\" "
                                "font-weight=\"bold\">",
                                left, plot_top - 12) +
                      xml_text(heading) + "</text>\n";
    // Grid, ticks and axis titles.
    for (double v : x_ticks) {
        svg += formatted("<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#e4e4e4\"/>"
                         "<text x=\"%.1f\" y=\"%.0f\" font-size=\"12\" text-anchor=\"middle\">%g</text>\n",
                         x.at(v), plot_top, x.at(v), plot_bottom, x.at(v), plot_bottom + 18, v);
    }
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
    svg += formatted("<text class=\"axis\" x=\"24\" y=\"%.0f\" font-size=\"13\" text-anchor=\"middle\" "
                     "transform=\"rotate(-90 24 %.0f)\">lanes per cycle over an array in L1 "
                     "(array~; tput~'s where not timed; logarithmic)</text>\n",
                     (plot_top + plot_bottom) / 2, (plot_top + plot_bottom) / 2);

    // The compilers' own loops have no latency: each a dashed line at its
    // lanes per cycle, apart from the methods; named at the right end by
    // compiler and level ("gcc v3"), the names of lines too close to part
    // joined in one label.
    std::vector<const Method*> by_lanes = loops;
    std::sort(by_lanes.begin(), by_lanes.end(),
              [](const Method* a, const Method* b) { return *a->batch() > *b->batch(); });
    const auto short_name = [](const Method& loop) {  // "gcc v3"
        return loop.facts().loop.compiler + " v" + std::to_string(loop.facts().loop.level);
    };
    std::string label;
    double label_y = 0;
    // A label that would cover the legend stays in the lines' tooltips.
    const auto flush = [&] {
        if (label.empty()) return;
        const Box box{right + 6, label_y - label_height + 4, right + 6 + char_width * static_cast<double>(label.size()),
                      label_y + 6};
        const bool covers = std::any_of(taken.begin(), taken.end(), [&](const Box& b) { return b.overlap(box) > 0; });
        if (covers) {
            label.clear();
            return;
        }
        svg += formatted("<text class=\"loop-label\" x=\"%.0f\" y=\"%.1f\" font-size=\"11\" fill=\"#555555\">",
                         right + 6, label_y + 4) +
               xml_text(label) + "</text>\n";
        taken.push_back(box);
        label.clear();
    };
    for (const Method* loop : by_lanes) {
        const double ly = y.at(*loop->batch());
        svg += "<g class=\"compiler-loop\"><title>" + xml_text(loop->name) +
               formatted(": %.2f lanes/cycle over an array, the compiler's own loop", *loop->batch()) +
               "</title>" +
               formatted("<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#777777\" "
                         "stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/></g>\n",
                         left, ly, right, ly);
        if (!label.empty() && ly - label_y < label_height) {
            label += ", " + short_name(*loop);
            continue;
        }
        flush();
        label = short_name(*loop);
        label_y = ly;
    }
    flush();

    // Markers, then labels placed where they overlap least: right of the
    // marker, left of it, or moved up or down, with a leader line.
    for (const Point& p : points) taken.push_back({x.at(p.net) - 7, y.at(p.lanes) - 7, x.at(p.net) + 7, y.at(p.lanes) + 7});
    std::string markers, labels;
    std::vector<Point> by_height = points;
    std::sort(by_height.begin(), by_height.end(), [](const Point& a, const Point& b) { return a.lanes > b.lanes; });
    for (const Point& p : by_height) {
        const double px = x.at(p.net), py = y.at(p.lanes);
        // One group per method, its name and figures as a tooltip.
        const bool exact = p.method->exact();
        markers += "<g class=\"method " + std::string(exact ? "exact" : "inexact") + "\"><title>" +
                   xml_text(p.method->name) + formatted(": net~ %.2f, %.2f lanes/cycle", p.net, p.lanes) +
                   (exact ? "" : ", wrong for some inputs") + "</title>" +
                   marker(style_of(*p.method), px, py, exact) + "</g>\n";
        const double width = char_width * static_cast<double>(p.method->name.size());
        Box best{};
        double best_cost = 1e18;
        double best_tx = 0, best_ty = 0;
        bool best_left = false;
        for (int step = 0; step < 40; ++step) {
            const double dy = (step % 2 == 0 ? 1 : -1) * (step / 2) * label_height * 0.8;
            for (bool on_left : {false, true}) {
                const double tx = on_left ? px - 9 - width : px + 9;
                const double ty = py + 4 + dy;
                const Box box{tx, ty - label_height + 2, tx + width, ty + 3};
                double cost = std::abs(dy) * 2 + (on_left ? 4 : 0);
                for (const Box& other : taken) cost += other.overlap(box) * 50;
                if (box.x0 < left || box.x1 > page_width - 10 || box.y0 < plot_top || box.y1 > plot_bottom) cost += 1e6;
                if (cost < best_cost) {
                    best_cost = cost;
                    best = box;
                    best_tx = tx;
                    best_ty = ty;
                    best_left = on_left;
                }
            }
        }
        taken.push_back(best);
        if (std::abs(best_ty - (py + 4)) > label_height) {
            labels += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#aaaaaa\"/>\n",
                                px, py, best_left ? best.x1 : best.x0, best_ty - 4);
        }
        labels += formatted("<text class=\"label\" x=\"%.1f\" y=\"%.1f\" font-size=\"11\">", best_tx, best_ty) +
                  xml_text(p.method->name) + "</text>\n";
    }
    return svg + markers + labels;
}

}  // namespace

std::string atlas_svg(const Atlas& atlas) {
    // One plot per lane width, narrowest first, one above the other.
    std::vector<unsigned> widths = lane_widths_of(atlas.exactness);
    if (widths.empty()) widths.push_back(32);
    const double plot_step = page_height - top;  // a plot and its axis titles
    const double height = top + plot_step * static_cast<double>(widths.size());

    const Machine& machine = atlas.stats.machine;
    const std::string title = xml_text(machine.brand.empty() ? machine.vendor : machine.brand) + ", " +
                              xml_text(atlas.stats.run.date.substr(0, 10));
    std::string svg = formatted(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"DejaVu Sans, Arial, sans-serif\">\n"
        "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n",
        page_width, height, page_width, height);
    svg += "<title>" + title + "</title>\n";
    svg += formatted("<text x=\"%.0f\" y=\"34\" font-size=\"19\" font-weight=\"bold\">", left) +
           title + "</text>\n";
    svg += formatted("<text x=\"%.0f\" y=\"58\" font-size=\"13\" fill=\"#444444\">", left) +
           "Bit scans: latency against lanes per cycle. Filled: right for every nonzero input; "
           "hollow: wrong for some; dashed: the compiler's own loop.</text>\n";

    for (std::size_t i = 0; i < widths.size(); ++i) {
        std::vector<Point> points;
        std::vector<const Method*> loops;
        for (const Method& m : atlas.methods) {
            if (m.lane_bits() != widths[i] || !m.batch()) continue;
            if (m.compiler_loop()) loops.push_back(&m);
            else if (m.timed()) points.push_back({&m, m.stats->net, *m.batch()});
        }
        const double offset = plot_step * static_cast<double>(i);
        std::vector<Box> taken{{right + 140, top - 10, page_width, top + 230}};  // the legend
        const std::string heading = widths[i] == 32 ? "32-bit values and lanes"
                                                    : std::to_string(widths[i]) + "-bit values and lanes" +
                                                          (widths[i] == 64 ? " (checked on the sweep beyond 2^32)" : "");
        svg += plot(points, loops, top + offset + (i > 0 ? 30 : 0), bottom + offset, heading, taken);
    }

    // The legend: the levels' shapes, and what filled and hollow mean.
    svg += "<g class=\"legend\">\n";
    double ly = top + 10;
    svg += formatted("<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\" font-weight=\"bold\">level</text>\n",
                     right + 150, ly);
    for (const Style& s : styles) {
        ly += 22;
        svg += marker(s, right + 158, ly - 4, true) +
               formatted("<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">%s</text>\n", right + 172, ly,
                         s.level);
    }
    ly += 30;
    svg += marker(styles[0], right + 158, ly - 4, true) +
           formatted("<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">exact</text>\n", right + 172, ly);
    ly += 22;
    svg += marker(styles[0], right + 158, ly - 4, false) +
           formatted("<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\">wrong for some inputs</text>\n",
                     right + 172, ly);
    svg += "</g>\n</svg>\n";
    return svg;
}
