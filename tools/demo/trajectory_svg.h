// A picture of several trajectories (height over range) as a standalone SVG file.
#ifndef DEMO_TRAJECTORY_SVG_H
#define DEMO_TRAJECTORY_SVG_H

#include <string>
#include <vector>

#include "flight.h"

namespace demo {

// Writes the flights' paths under a title line (the shot's parameters), with a legend, axes in
// metres, tick marks and a light grid; false if the file cannot be written. Each axis has its
// own scale and tick step, so the paths fill the plot whatever the shot's proportions.
// The fan's paths, however many, share one thinner style and one legend entry (fanLegend),
// and lie beneath the flights'.
bool writeTrajectorySvg(const std::string& path, const std::string& parameters,
                        const std::vector<const FlightSummary*>& flights,
                        const std::vector<const FlightSummary*>& fan = {},
                        const std::string& fanLegend = "");

}  // namespace demo

#endif
