#include "landing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hostsupport {
namespace {

// Halving an interval within [0, 1] reaches adjacent doubles in at most 1074 steps (the
// smallest subnormal is 2^-1074), so this bound never cuts a search short; it only guarantees
// an end for values that are not numbers.
constexpr int kMaxHalvings = 1100;

// Where the cubic's slope is 0 within (0, 1), and the vertex of the slope's parabola, ascending.
// Between neighbouring points the cubic is monotonic, so a crossing shows as a change of sign at
// their ends. An extra point costs nothing, so the vertex is kept also when rounding hides a
// pair of close turning points.
std::vector<double> turningPoints(const HermiteCubic& f) {
    // The slope in powers of s: a s^2 + b s + c.
    const double c2 = 3.0 * (f.end - f.start) - 2.0 * f.startSlope - f.endSlope;
    const double c3 = 2.0 * (f.start - f.end) + f.startSlope + f.endSlope;
    const double a = 3.0 * c3, b = 2.0 * c2, c = f.startSlope;
    std::vector<double> points;
    if (a == 0.0) {
        if (b != 0.0) {
            points.push_back(-c / b);
        }
    } else {
        points.push_back(-b / (2.0 * a));
        const double discriminant = b * b - 4.0 * a * c;
        if (discriminant >= 0.0) {
            // The root of larger magnitude first, the other from the product c / a: no
            // cancellation between b and the square root.
            const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
            points.push_back(q / a);
            if (q != 0.0) {
                points.push_back(c / q);
            }
        }
    }
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](double s) { return !(s > 0.0 && s < 1.0); }),
                 points.end());
    std::sort(points.begin(), points.end());
    return points;
}

// The crossing within (lo, hi] of a cubic above 0 at lo and at or below it at hi: the interval
// is halved down to adjacent doubles, and the end at or below 0 is kept, so the answer is never
// lo.
double crossingBetween(const HermiteCubic& f, double lo, double hi) {
    for (int i = 0; i < kMaxHalvings; ++i) {
        const double mid = lo + 0.5 * (hi - lo);
        if (mid <= lo || mid >= hi) {
            break;
        }
        (f.at(mid) > 0.0 ? lo : hi) = mid;
    }
    return hi;
}

// Half an ulp of a float read back: how far it may lie from the double it was rounded from.
double roundingOf(float value) {
    const float size = std::fabs(value);
    return 0.5 * (double(std::nextafter(size, INFINITY)) - size);
}

// The velocity along one axis at s: the cubic's slope over the frame's length, written as the
// ends' velocities interpolated linearly plus 6 s (1 - s) times the chord's excess over their
// mean (0 on a parabola). The excess divides a difference of float positions by a difference of
// float times, so only what exceeds their rounding is kept: short frames would otherwise turn the
// last bits of positions and times into speed (at 60 frames/s, half a float ulp of the time
// near 4 s moves a chord at 21 m/s by 3e-4 m/s).
double velocityAt(const FlightFrame& from, const FlightFrame& to, float FlightFrame::*position,
                  float FlightFrame::*velocity, double s) {
    const double h = double(to.t) - from.t;
    const double p0 = from.*position, p1 = to.*position;
    const double v0 = from.*velocity, v1 = to.*velocity;
    const double chord = (p1 - p0) / h;
    const double rounding = (roundingOf(from.*position) + roundingOf(to.*position)) / h +
                            std::fabs(chord) * (roundingOf(from.t) + roundingOf(to.t)) / h +
                            0.5 * (roundingOf(from.*velocity) + roundingOf(to.*velocity));
    const double excess = chord - 0.5 * (v0 + v1);
    const double kept = std::copysign(std::max(0.0, std::fabs(excess) - rounding), excess);
    return v0 + s * (v1 - v0) + 6.0 * s * (1.0 - s) * kept;
}

}  // namespace

// The Hermite form gives the ends exactly: at(0) is start and at(1) is end, whatever rounding
// the powers of s would bring.
double HermiteCubic::at(double s) const {
    const double r = 1.0 - s;
    return start * (1.0 + 2.0 * s) * r * r + startSlope * s * r * r +
           end * s * s * (3.0 - 2.0 * s) - endSlope * s * s * r;
}

std::optional<double> lastDownwardCrossing(const HermiteCubic& cubic) {
    std::vector<double> points = turningPoints(cubic);
    points.insert(points.begin(), 0.0);
    points.push_back(1.0);
    // From the frame's end backwards: the first piece that comes down through 0 holds the last
    // downward crossing. A piece must start above 0, so s = 0 is never the answer.
    for (std::size_t i = points.size() - 1; i > 0; --i) {
        const double lo = points[i - 1], hi = points[i];
        if (cubic.at(lo) > 0.0 && cubic.at(hi) <= 0.0) {
            return crossingBetween(cubic, lo, hi);
        }
    }
    return std::nullopt;
}

double Landing::impactSpeed() const {
    return std::hypot(vx, vy);
}

std::optional<Landing> landingWithin(const FlightFrame& from, const FlightFrame& to,
                                     double height) {
    const double h = double(to.t) - from.t;
    if (!(h > 0.0)) {
        return std::nullopt;
    }
    // Slopes along s are velocities times the frame's length.
    const HermiteCubic above{from.y - height, h * from.vy, to.y - height, h * to.vy};
    const std::optional<double> s = lastDownwardCrossing(above);
    if (!s) {
        return std::nullopt;
    }
    const HermiteCubic x{from.x, h * from.vx, to.x, h * to.vx};
    return Landing{*s, from.t + *s * h, x.at(*s),
                   velocityAt(from, to, &FlightFrame::x, &FlightFrame::vx, *s),
                   velocityAt(from, to, &FlightFrame::y, &FlightFrame::vy, *s)};
}

bool isDown(const FlightFrame& frame, double height) {
    return frame.y < height || (frame.y == height && frame.vy < 0.0f);
}

}  // namespace hostsupport
