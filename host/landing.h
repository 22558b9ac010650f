// Where a flight comes down between two frames. Each frame's state holds position and velocity,
// so the path within a frame is the cubic Hermite curve through both ends, matching both
// positions and both velocities; no extra library call is needed. The landing is the cubic's
// last downward crossing of the height in the frame (its share s in (0, 1]), never the frame's
// start, where a launch from that height begins, and never a crossing on the way up.
//
// A cubic follows the flight only where the flight is smooth on the frame's scale: a frame that
// holds a whole stiff flight (a very light shot that drag stops within a millisecond) ends
// somewhere below the height, and the cubic puts the landing near that frame's end instead.
#ifndef HOST_LANDING_H
#define HOST_LANDING_H

#include <optional>

namespace hostsupport {

// A frame's end as getSimStateDouble reads it back: time, then x, vx, y, vy.
struct FlightFrame {
    float t;
    float x, vx, y, vy;
};

// A cubic on s in [0, 1] given by its values and slopes (d/ds) at both ends.
struct HermiteCubic {
    double start, startSlope, end, endSlope;

    double at(double s) const;
};

// The largest s in (0, 1] where the cubic reaches 0 coming down from above it; none when it
// never does (it stays above, it starts at or below 0 and never rises above, or it only
// crosses upwards).
std::optional<double> lastDownwardCrossing(const HermiteCubic& cubic);

struct Landing {
    double share;   // s: where in the frame, from 0 at its start to 1 at its end
    double time;    // flight time at the landing
    double x;       // range, from the launch point
    double vx, vy;  // the cubic's slopes, as far as the frames' float positions resolve them

    double impactSpeed() const;
};

// The flight's landing on the given height within the frame from `from` to `to`: the last
// downward crossing of the frame's cubic path. None when the path does not come down through
// the height within the frame, or when the frame took no time.
std::optional<Landing> landingWithin(const FlightFrame& from, const FlightFrame& to, double height);

// Whether a flight is back down at the end of a frame: below the height, or on it and falling.
bool isDown(const FlightFrame& frame, double height);

}  // namespace hostsupport

#endif
