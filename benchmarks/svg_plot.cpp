/*
 * Writes log-log plots as one SVG file with panels side by side. Each panel has decade gridlines,
 * dashed level lines, one polyline per series with dots and point labels, and a legend.
 * writeLogLogSvg emits the header title, calls panel at each panel's horizontal offset, and adds
 * the footer note. panel scales data through Axis mappings built by decades. It draws every
 * series' line before any label, so placeLabel can test candidate label boxes against all lines
 * with segmentMeetsBox. Points with a non-positive coordinate are skipped because they have no
 * logarithm.
 */
#include "svg_plot.h"
#include "xml_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace bench {
namespace {

// Every panel has the same size; the image is panels × 560 wide and header + panel + footer tall.
constexpr double kPanelWidth = 560, kPanelHeight = 440;
constexpr double kLeft = 70, kRight = 20, kTop = 40, kBottom = 60;  // margins inside a panel
constexpr double kHeader = 40, kFooter = 40;

// Coordinates are written with one decimal place.
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Exponent 0 gives "1", 1 gives "10", and others give forms such as "1e2" or "1e-3".
std::string decadeLabel(int exponent) {
    if (exponent == 0)
        return "1";
    if (exponent == 1)
        return "10";
    return "1e" + std::to_string(exponent);
}

struct Axis {
    int low, high;    // decades
    double from, to;  // pixels
    // Linear in log10 between the low and high decades. For low -2, high 1 and pixels 100 to 400,
    // the value 0.1 maps to 100 + 1/3 × 300 = 200. The value must be positive.
    double at(double v) const {
        return from + (std::log10(v) - low) / double(high - low) * (to - from);
    }
};

// Widens the range to whole decades: lo 0.03 and hi 450 give decades -2 to 3. When lo and hi share
// an exact power (lo = hi = 100 gives 2 and 2), high is bumped by one so at never divides by zero.
Axis decades(double lo, double hi, double from, double to) {
    int a = static_cast<int>(std::floor(std::log10(lo)));
    int b = static_cast<int>(std::ceil(std::log10(hi)));
    if (b <= a)
        b = a + 1;
    return Axis{a, b, from, to};
}

struct Pixel {
    double x, y;
};

// Whether the segment a-b passes through the box [x0, x1] x [y0, y1] (Liang-Barsky clipping).
bool segmentMeetsBox(Pixel a, Pixel b, double x0, double y0, double x1, double y1) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Where a point's label goes: above right, below right, above left or below left of it, the
// first place that no drawn line crosses (a curve drawn over a label hides its minus sign).
struct LabelPlace {
    double x, y;
    const char* anchor;
};
LabelPlace placeLabel(Pixel at, const std::string& label,
                      const std::vector<std::vector<Pixel>>& lines) {
    // The label box is estimated at 6 px per character and 10 px tall, for font size 10. It
    // reaches 2 px below the baseline.
    const double width = 6.0 * double(label.size()), height = 10.0;
    const LabelPlace places[] = {{at.x + 5, at.y - 5, "start"},
                                 {at.x + 5, at.y + 13, "start"},
                                 {at.x - 5, at.y - 5, "end"},
                                 {at.x - 5, at.y + 13, "end"}};
    for (const LabelPlace& place : places) {
        // An "end" anchor places the text's end at x, so the box starts one width to the left.
        const double x0 = place.anchor[0] == 's' ? place.x : place.x - width;
        const double y1 = place.y + 2, y0 = y1 - height;
        bool crossed = false;
        for (const std::vector<Pixel>& line : lines) {
            for (std::size_t i = 0; i + 1 < line.size() && !crossed; ++i) {
                crossed = segmentMeetsBox(line[i], line[i + 1], x0, y0, x0 + width, y1);
            }
        }
        if (!crossed)
            return place;
    }
    // When all four places are crossed, falls back to above right.
    return places[0];
}

void panel(std::ostringstream& svg, const PlotPanel& p, double ox, double oy) {
    // Only positive values set the ranges; xhi and yhi start at 0 so that "no positive value" can
    // be detected.
    double xlo = INFINITY, xhi = 0, ylo = INFINITY, yhi = 0;
    for (const PlotSeries& s : p.series) {
        for (const PlotPoint& q : s.points) {
            if (q.x > 0) {
                xlo = std::min(xlo, q.x);
                xhi = std::max(xhi, q.x);
            }
            if (q.y > 0) {
                ylo = std::min(ylo, q.y);
                yhi = std::max(yhi, q.y);
            }
        }
    }
    // Levels widen the y range so their dashed lines fall inside the frame.
    for (const PlotLevel& l : p.levels) {
        ylo = std::min(ylo, l.y);
        yhi = std::max(yhi, l.y);
    }
    // With no positive value, the axis defaults to the single decade 1 to 10.
    if (!(xhi > 0)) {
        xlo = 1;
        xhi = 10;
    }
    if (!(yhi > 0)) {
        ylo = 1;
        yhi = 10;
    }
    const double x0 = ox + kLeft, x1 = ox + kPanelWidth - kRight;
    // y0 is the bottom pixel and y1 the top one, because SVG's y grows downward; larger values
    // therefore go up.
    const double y0 = oy + kPanelHeight - kBottom, y1 = oy + kTop;
    const Axis ax = decades(xlo, xhi, x0, x1);
    const Axis ay = decades(ylo, yhi, y0, y1);

    svg << "<text x=\"" << num((x0 + x1) / 2) << "\" y=\"" << num(oy + 24)
        << "\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">"
        << hostsupport::xmlEscaped(p.title) << "</text>\n";
    svg << "<rect x=\"" << num(x0) << "\" y=\"" << num(y1) << "\" width=\"" << num(x1 - x0)
        << "\" height=\"" << num(y0 - y1) << "\" fill=\"white\" stroke=\"#444\"/>\n";
    for (int d = ax.low; d <= ax.high; ++d) {
        const double x = ax.at(std::pow(10.0, d));
        svg << "<line x1=\"" << num(x) << "\" y1=\"" << num(y0) << "\" x2=\"" << num(x)
            << "\" y2=\"" << num(y1) << "\" stroke=\"#ddd\"/>\n";
        svg << "<text x=\"" << num(x) << "\" y=\"" << num(y0 + 16)
            << "\" text-anchor=\"middle\" font-size=\"11\">" << decadeLabel(d) << "</text>\n";
    }
    // Above 12 decades, only every other y decade gets a gridline and label. The x axis always
    // gets every decade.
    const int yStep = (ay.high - ay.low) > 12 ? 2 : 1;
    for (int d = ay.low; d <= ay.high; d += yStep) {
        const double y = ay.at(std::pow(10.0, d));
        svg << "<line x1=\"" << num(x0) << "\" y1=\"" << num(y) << "\" x2=\"" << num(x1)
            << "\" y2=\"" << num(y) << "\" stroke=\"#ddd\"/>\n";
        svg << "<text x=\"" << num(x0 - 6) << "\" y=\"" << num(y + 4)
            << "\" text-anchor=\"end\" font-size=\"11\">" << decadeLabel(d) << "</text>\n";
    }
    for (const PlotLevel& l : p.levels) {
        const double y = ay.at(l.y);
        svg << "<line x1=\"" << num(x0) << "\" y1=\"" << num(y) << "\" x2=\"" << num(x1)
            << "\" y2=\"" << num(y) << "\" stroke=\"#888\" stroke-dasharray=\"6,4\"/>\n";
        // The level's label sits at the right end, just above its line.
        svg << "<text x=\"" << num(x1 - 4) << "\" y=\"" << num(y - 4)
            << "\" text-anchor=\"end\" font-size=\"11\" fill=\"#555\">"
            << hostsupport::xmlEscaped(l.label) << "</text>\n";
    }
    svg << "<text x=\"" << num((x0 + x1) / 2) << "\" y=\"" << num(y0 + 38)
        << "\" text-anchor=\"middle\" font-size=\"12\">" << hostsupport::xmlEscaped(p.xLabel)
        << "</text>\n";
    svg << "<text transform=\"translate(" << num(ox + 18) << "," << num((y0 + y1) / 2)
        << ") rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">"
        << hostsupport::xmlEscaped(p.yLabel) << "</text>\n";

    // Every series' line first, so that labels go where no line of the panel crosses them and
    // are drawn over all lines.
    std::vector<std::vector<Pixel>> lines;
    for (const PlotSeries& s : p.series) {
        // One entry per series, even when it has no drawable point, so lines lines up with
        // p.series.
        std::vector<Pixel>& line = lines.emplace_back();
        std::ostringstream path;
        for (const PlotPoint& q : s.points) {
            if (q.x > 0 && q.y > 0) {
                line.push_back({ax.at(q.x), ay.at(q.y)});
                path << num(line.back().x) << "," << num(line.back().y) << " ";
            }
        }
        svg << "<polyline fill=\"none\" stroke=\"" << s.color << "\" stroke-width=\"1.8\" points=\""
            << path.str() << "\"/>\n";
    }
    // Second pass: dots and labels are drawn over every polyline. Each label is tested against all
    // of the panel's lines, including those of later series.
    for (const PlotSeries& s : p.series) {
        for (const PlotPoint& q : s.points) {
            if (!(q.x > 0 && q.y > 0))
                continue;
            svg << "<circle cx=\"" << num(ax.at(q.x)) << "\" cy=\"" << num(ay.at(q.y))
                << "\" r=\"3.2\" fill=\"" << s.color << "\"/>\n";
            if (!q.label.empty()) {
                const LabelPlace place = placeLabel({ax.at(q.x), ay.at(q.y)}, q.label, lines);
                svg << "<text x=\"" << num(place.x) << "\" y=\"" << num(place.y)
                    << "\" text-anchor=\"" << place.anchor << "\" font-size=\"10\" fill=\""
                    << s.color << "\">" << hostsupport::xmlEscaped(q.label) << "</text>\n";
            }
        }
    }
    // Legend, top left inside the frame.
    double ly = y1 + 16;
    // Legend rows are 15 px apart, and each swatch sits 4 px above its text's baseline.
    for (const PlotSeries& s : p.series) {
        svg << "<line x1=\"" << num(x0 + 10) << "\" y1=\"" << num(ly - 4) << "\" x2=\""
            << num(x0 + 30) << "\" y2=\"" << num(ly - 4) << "\" stroke=\"" << s.color
            << "\" stroke-width=\"2.5\"/>\n";
        svg << "<text x=\"" << num(x0 + 36) << "\" y=\"" << num(ly) << "\" font-size=\"11\">"
            << hostsupport::xmlEscaped(s.name) << "</text>\n";
        ly += 15;
    }
}

}  // namespace

bool writeLogLogSvg(const std::string& path, const std::string& title, const std::string& note,
                    const std::vector<PlotPanel>& panels) {
    const double width = kPanelWidth * double(panels.size());
    const double height = kHeader + kPanelHeight + kFooter;
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(width) << "\" height=\""
        << num(height) << "\" viewBox=\"0 0 " << num(width) << " " << num(height)
        << "\" font-family=\"sans-serif\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n"
        << "<text x=\"" << num(width / 2) << "\" y=\"26\" text-anchor=\"middle\" font-size=\"17\">"
        << hostsupport::xmlEscaped(title) << "</text>\n";
    for (std::size_t i = 0; i < panels.size(); ++i)
        panel(svg, panels[i], kPanelWidth * double(i), kHeader);
    svg << "<text x=\"10\" y=\"" << num(height - 14) << "\" font-size=\"11\" fill=\"#555\">"
        << hostsupport::xmlEscaped(note) << "</text>\n</svg>\n";
    std::ofstream out(path);
    out << svg.str();
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

}  // namespace bench
