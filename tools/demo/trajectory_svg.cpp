#include "trajectory_svg.h"
#include "xml_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {
namespace {

constexpr double kWidth = 800, kHeight = 520;
// The plot area: room for the title, parameters and legend above, tick labels at the sides.
constexpr double kLeft = 72, kRight = 776, kTop = 96, kBottom = 464;
constexpr double kTickLength = 5;

// One colour and line style per flight; the legend draws each with the same attributes.
struct LineStyle {
    const char* colour;
    const char* dashes;  // stroke-dasharray, empty for a solid line
    const char* width;
};
constexpr LineStyle kStyles[] = {{"#c0392b", "", "2.5"},
                                 {"#2471a3", "10 6", "2.5"},
                                 {"#229954", "2 5", "2.5"},
                                 {"#7d3c98", "14 4 3 4", "2.5"}};
// Every shot of a fan alike: a fan can have hundreds.
constexpr LineStyle kFanStyle = {"#d4a017", "", "1.2"};

// An axis from low to high in steps of 1, 2 or 5 times a power of ten, about eight intervals,
// its first tick at or below the smallest value and its last at or beyond the largest.
struct Axis {
    double low, high, step;
};

Axis niceAxis(double smallest, double largest) {
    if (!(largest > smallest)) {
        largest = smallest + 1.0;
    }
    const double raw = (largest - smallest) / 8.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10.0 * power;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    }
    return Axis{std::floor(smallest / step) * step, std::ceil(largest / step) * step, step};
}

int tickCount(const Axis& a) {
    return static_cast<int>(std::lround((a.high - a.low) / a.step));
}

struct Segment {
    double x1, y1, x2, y2;
};

void writeSegment(std::FILE* out, const Segment& s, const char* colour) {
    std::fprintf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n",
                 s.x1, s.y1, s.x2, s.y2, colour);
}

// One axis's light grid lines, tick marks and labels, in a group of its own. place(value) is the
// pixel position along the axis; the range axis is labelled below the plot, the height axis to
// its left.
template <typename Place>
void writeTicks(std::FILE* out, const char* id, const Axis& axis, bool horizontal, Place place) {
    std::fprintf(out, "<g id=\"%s\">\n", id);
    for (int i = 0; i <= tickCount(axis); ++i) {
        const double value = axis.low + i * axis.step, p = place(value);
        if (horizontal) {
            writeSegment(out, {p, kTop, p, kBottom}, "#e3e3e3");
            writeSegment(out, {p, kBottom, p, kBottom + kTickLength}, "black");
            std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>\n", p,
                         kBottom + 20, value);
        } else {
            writeSegment(out, {kLeft, p, kRight, p}, "#e3e3e3");
            writeSegment(out, {kLeft - kTickLength, p, kLeft, p}, "black");
            std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n",
                         kLeft - 9, p + 4, value);
        }
    }
    std::fprintf(out, "</g>\n");
}

struct Point {
    double x, y;
};

// The frames as drawn: a landed flight ends at its landing point at launch height,
// where the summary's range is, instead of at its first frame below it.
std::vector<Point> pathOf(const FlightSummary& flight) {
    std::vector<Point> path;
    for (const Frame& f : flight.frames) {
        path.push_back({f.x, f.y});
    }
    if (flight.landed && !path.empty()) {
        path.back() = {flight.range, 0.0};
    }
    return path;
}

void writeStyle(std::FILE* out, const LineStyle& style) {
    std::fprintf(out, "fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" stroke-linecap=\"round\"",
                 style.colour, style.width);
    if (style.dashes[0] != '\0') {
        std::fprintf(out, " stroke-dasharray=\"%s\"", style.dashes);
    }
}

}  // namespace

bool writeTrajectorySvg(const std::string& path, const std::string& parameters,
                        const std::vector<const FlightSummary*>& flights,
                        const std::vector<const FlightSummary*>& fan,
                        const std::string& fanLegend) {
    // The fan's paths first, so that the flights' are drawn over them.
    std::vector<const FlightSummary*> drawn = fan;
    drawn.insert(drawn.end(), flights.begin(), flights.end());
    std::vector<std::vector<Point>> paths;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;  // the launch point is always shown
    for (const FlightSummary* f : drawn) {
        paths.push_back(pathOf(*f));
        for (const Point& p : paths.back()) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    const Axis ax = niceAxis(minX, maxX), ay = niceAxis(minY, maxY);
    auto sx = [&](double x) {
        return kLeft + (x - ax.low) / (ax.high - ax.low) * (kRight - kLeft);
    };
    auto sy = [&](double y) {
        return kBottom - (y - ay.low) / (ay.high - ay.low) * (kBottom - kTop);
    };

    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                 "font-family=\"sans-serif\" font-size=\"12\">\n"
                 "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
                 "<text id=\"title\" x=\"%.0f\" y=\"24\" text-anchor=\"middle\" font-size=\"16\" "
                 "font-weight=\"bold\">Skelvane demo: height over range</text>\n"
                 "<text id=\"parameters\" x=\"%.0f\" y=\"44\" text-anchor=\"middle\">%s</text>\n",
                 kWidth, kHeight, kWidth / 2, kWidth / 2,
                 hostsupport::xmlEscaped(parameters).c_str());

    // Grid, tick marks and labels, one group per axis.
    writeTicks(out, "x-ticks", ax, true, sx);
    writeTicks(out, "y-ticks", ay, false, sy);
    std::fprintf(
        out,
        "<rect id=\"plot\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
        "stroke=\"black\"/>\n"
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">range (m)</text>\n"
        "<text x=\"18\" y=\"%.1f\" transform=\"rotate(-90 18 %.1f)\" "
        "text-anchor=\"middle\">height (m)</text>\n",
        kLeft, kTop, kRight - kLeft, kBottom - kTop, (kLeft + kRight) / 2, kHeight - 18,
        (kTop + kBottom) / 2, (kTop + kBottom) / 2);

    // Curves (the fan's of class "fan", the flights' of class "curve"), then the legend above
    // the plot with each curve's own style: one entry per flight, one for the whole fan.
    const std::size_t entries = flights.size() + (fan.empty() ? 0 : 1);
    const double entryWidth =
        (kRight - kLeft) / static_cast<double>(std::max<std::size_t>(entries, 1));
    auto legendEntry = [&](std::size_t slot, const LineStyle& style, const std::string& label) {
        const double lx = kLeft + entryWidth * static_cast<double>(slot), ly = 72;
        std::fprintf(out, "<line class=\"legend\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" ",
                     lx, ly, lx + 40, ly);
        writeStyle(out, style);
        std::fprintf(out, "/>\n<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", lx + 48, ly + 4,
                     hostsupport::xmlEscaped(label).c_str());
    };
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const bool inFan = i < fan.size();
        const LineStyle& style = inFan ? kFanStyle : kStyles[(i - fan.size()) % std::size(kStyles)];
        std::fprintf(out, "<polyline class=\"%s\" ", inFan ? "fan" : "curve");
        writeStyle(out, style);
        std::fprintf(out, " points=\"");
        for (const Point& p : paths[i]) {
            std::fprintf(out, "%.2f,%.2f ", sx(p.x), sy(p.y));
        }
        std::fprintf(out, "\"/>\n");
        if (!inFan) {
            legendEntry(i - fan.size(), style, drawn[i]->name);
        }
    }
    if (!fan.empty()) {
        legendEntry(flights.size(), kFanStyle, fanLegend);
    }
    std::fprintf(out, "</svg>\n");
    return std::fclose(out) == 0;
}

}  // namespace demo
