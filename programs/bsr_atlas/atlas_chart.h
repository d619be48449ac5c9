// The atlas as a chart (chart.h): a plot per lane width, one marker per
// method, its shape and colour by instruction-set level, filled where it is
// right for every nonzero input and hollow where not, with its intervals;
// each level's picks ringed; the compilers' loops as dashed lines; the
// machine's brand and the date as its title.
#ifndef BSR_ATLAS_ATLAS_CHART_H
#define BSR_ATLAS_ATLAS_CHART_H

#include <string>

#include "atlas.h"
#include "chart.h"

std::string atlas_svg(const Atlas& atlas, const AtlasView& view = {});

// A method's marker at its figures, net~ across and lanes per cycle up,
// with their intervals, in the atlas's and the fleet's charts alike; the
// rest of its look is each chart's own.
ChartPoint point_at_figures(const Method& method);

#endif
