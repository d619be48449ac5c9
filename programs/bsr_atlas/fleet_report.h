// The fleet's verdict as a table, as markdown, as JSON and as a chart.
#ifndef BSR_ATLAS_FLEET_REPORT_H
#define BSR_ATLAS_FLEET_REPORT_H

#include <string>
#include <vector>

#include "driver/command_line/command_line_types.h"
#include "fleet.h"

std::string fleet_table(const Fleet& fleet, const AtlasView& view = {});
std::string fleet_markdown(const Fleet& fleet, const AtlasView& view = {});
std::string fleet_json_text(const Fleet& fleet, const AtlasView& view = {});
std::string fleet_svg(const Fleet& fleet, const AtlasView& view = {});

// The lane widths of the verdict that `view` shows, in its order.
std::vector<unsigned> fleet_widths(const Fleet& fleet, const AtlasView& view);

// The one `format` asks for.
std::string fleet_report(const Fleet& fleet, OutputFormat format, const AtlasView& view);

#endif
