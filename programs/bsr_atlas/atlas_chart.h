// The atlas as a chart, an SVG file that a browser opens as it is: a plot
// per lane width, one above the other, each with one marker per method,
// net~ across (linear) against lanes per cycle up (logarithmic), filled where the method is right for every nonzero input
// and hollow where not, its shape and colour by instruction-set level, each
// labelled; the machine's brand and the date as its title.
#ifndef BSR_ATLAS_ATLAS_CHART_H
#define BSR_ATLAS_ATLAS_CHART_H

#include <string>

#include "atlas.h"

std::string atlas_svg(const Atlas& atlas);

// A text fit for XML: & < > " ' as entities, control characters dropped.
std::string xml_text(const std::string& text);

#endif
