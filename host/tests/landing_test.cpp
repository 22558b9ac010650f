// Where a flight lands between two frames. The finder on cubics built from known roots: it gives
// the last downward crossing in (0, 1], never s = 0 and never a crossing on the way up. Then
// flights of the library loaded by name: without drag the path is a parabola, which the cubic
// holds exactly, so the landing is the closed form's at any frame rate; with drag it agrees with
// the same shot flown in short frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "landing.h"
#include "loaded_library.h"
#include "scratch_directory.h"
#include "shot.h"
#include "simulation.h"
#include "skelvane.h"
#include "skelvane_exports.h"

namespace {

using hostsupport::FlightFrame;
using hostsupport::HermiteCubic;
using hostsupport::Landing;

// The cubic c0 + c1 s + c2 s^2 + c3 s^3 by its ends.
HermiteCubic fromPowers(double c0, double c1, double c2, double c3) {
    return HermiteCubic{c0, c1, c0 + c1 + c2 + c3, c1 + 2 * c2 + 3 * c3};
}

// k (s - r1)(s - r2)(s - r3), expanded.
HermiteCubic fromRoots(double k, double r1, double r2, double r3) {
    return fromPowers(-k * r1 * r2 * r3, k * (r1 * r2 + r1 * r3 + r2 * r3), -k * (r1 + r2 + r3), k);
}

TEST(LandingFinderTest, TheLastDownwardCrossingInTheFrameNeitherItsStartNorAnUpwardOne) {
    struct Case {
        const char* what;
        HermiteCubic cubic;
        std::optional<double> expected;
        double tolerance;
    };
    const Case cases[] = {
        {"down at 0.2, up at 0.5, down at 0.9: the last", fromRoots(-1, 0.2, 0.5, 0.9), 0.9, 1e-12},
        {"up at 0.2, down at 0.5, up at 0.9: the down one", fromRoots(1, 0.2, 0.5, 0.9), 0.5,
         1e-12},
        {"down at 0.3, back up at 0.6, above at the end", fromPowers(0.18, -0.9, 1, 0), 0.3, 1e-12},
        {"launched from 0, apex inside, down at 0.7: not s = 0", fromPowers(0, 0.7, -1, 0), 0.7,
         1e-12},
        {"launched from 0, down exactly at the frame's end", fromPowers(0, 1, -1, 0), 1.0, 0},
        {"launched from 0, still above at the end", fromPowers(0, 1.5, -1, 0), std::nullopt, 0},
        {"from 0 downwards at once: the start is no landing", fromPowers(0, -1, 0, 0), std::nullopt,
         0},
        {"from below, up through 0: upward only", fromPowers(-0.5, 1, 0, 0), std::nullopt, 0},
        {"above all the way", fromPowers(1, 0, 1, 0), std::nullopt, 0},
        {"a straight fall through 0.25", fromPowers(1, -4, 0, 0), 0.25, 1e-15},
        // A stiff flight's shape: up from 0, down close to a turning point just past the end.
        {"from 0, down at 0.9932 close to a minimum past the end",
         fromRoots(0.35, 0, 0.9932, 1.0068), 0.9932, 1e-12},
        {"down and up a millionth apart", fromRoots(-1, 0.3, 0.300001, 5), 0.3, 1e-9},
        {"down and up a millionth apart, the other way", fromRoots(1, -5, 0.7, 0.700001), 0.7,
         1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> s = hostsupport::lastDownwardCrossing(c.cubic);
        ASSERT_EQ(s.has_value(), c.expected.has_value());
        if (s) {
            EXPECT_NEAR(*s, *c.expected, c.tolerance);
            EXPECT_GT(*s, 0.0);
            EXPECT_LE(*s, 1.0);
        }
    }
}

TEST(LandingFinderTest, APathThatIsACubicIsFollowedExactlyToItsLanding) {
    // x = 3 + 2t, y = 1 + 4t - t^3 over a frame from t = 1 to t = 3: y comes down through 0.5
    // once, where t^3 - 4t - 0.5 = 0 (found by Newton's method below).
    auto y = [](double t) { return 1 + 4 * t - t * t * t; };
    auto vy = [](double t) { return 4 - 3 * t * t; };
    double root = 2.0;
    for (int i = 0; i < 50; ++i) {
        root -= (y(root) - 0.5) / vy(root);
    }
    const FlightFrame from{1.0f, 5.0f, 2.0f, float(y(1)), float(vy(1))};
    const FlightFrame to{3.0f, 9.0f, 2.0f, float(y(3)), float(vy(3))};
    const std::optional<Landing> landing = hostsupport::landingWithin(from, to, 0.5);
    ASSERT_TRUE(landing);
    EXPECT_NEAR(landing->time, root, 1e-12);
    EXPECT_NEAR(landing->share, (root - 1) / 2, 1e-12);
    EXPECT_NEAR(landing->x, 3 + 2 * root, 1e-12);
    // Velocities come from differences of float positions over the frame, as far as the
    // rounding of the frame's values lets them: half an ulp of y(3) = -14 is 5e-7, of
    // vy(3) = -23 1e-6.
    EXPECT_NEAR(landing->vx, 2.0, 1e-5);
    EXPECT_NEAR(landing->vy, vy(root), 1e-5);
    EXPECT_NEAR(landing->impactSpeed(), std::hypot(2.0, vy(root)), 1e-5);

    FlightFrame still = from;
    EXPECT_FALSE(hostsupport::landingWithin(from, still, 0.5)) << "a frame that took no time";
}

class LandingFlightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string problem = hostsupport::whyUnusable(library_, api_);
        ASSERT_TRUE(problem.empty()) << problem;
    }

    struct Flown {
        std::vector<FlightFrame> frames;
        std::optional<Landing> landing;
    };

    // The shot flown by the host's frame routine in a simulation of its own at tolerances 1e-6,
    // as the demo flies it, until a frame ends back at launch height; then the landing within
    // that frame.
    Flown fly(const hostsupport::Shot& shot, double framesPerSecond) const {
        Flown flown;
        const hostsupport::SimulationHandle sim(api_);
        EXPECT_TRUE(sim.made());
        sim.selectRHS(1, 4, hostsupport::doubleModelParameters(shot).data());
        sim.initSimDouble(4, -6, hostsupport::initialValues(shot).data());
        const std::array<float, 4> launch = hostsupport::launchState(shot);
        flown.frames.push_back({0.0f, launch[0], launch[1], launch[2], launch[3]});
        const float dt = static_cast<float>(1.0 / framesPerSecond);
        const int frames = static_cast<int>(30 * framesPerSecond) + 1;  // 30 s of flight
        for (int i = 0; i < frames; ++i) {
            const hostsupport::FrameOutcome out = sim.advanceFrame(flown.frames.back().t, dt);
            EXPECT_FALSE(out.needsHost()) << "frame " << i << ": " << out.flag;
            float t = 0, s[4] = {};
            sim.getSimStateDouble(&t, s);
            flown.frames.push_back({t, s[0], s[1], s[2], s[3]});
            if (hostsupport::isDown(flown.frames.back(), 0.0)) {
                const FlightFrame& from = flown.frames[flown.frames.size() - 2];
                flown.landing = hostsupport::landingWithin(from, flown.frames.back(), 0.0);
                break;
            }
        }
        EXPECT_TRUE(flown.landing) << "no landing at " << framesPerSecond << " frames/s";
        return flown;
    }

    testsupport::ScratchDirectory scratch_;
    hostsupport::LoadedLibrary library_{"Skelvane"};
    hostsupport::SkelvaneExports api_;
};

TEST_F(LandingFlightTest, WithoutDragTheShotLandsOnTheClosedFormAtAnyFrameRate) {
    hostsupport::Shot shot;
    shot.density = 0.0;
    const double angle = shot.angleDegrees * hostsupport::kPi / 180.0;
    const double g = -shot.gravity;
    const double range = shot.speed * shot.speed * std::sin(2 * angle) / g;
    const double time = 2 * shot.speed * std::sin(angle) / g;
    // At 0.2 frames/s the whole flight, apex included, lies inside the first frame.
    for (double fps : {0.2, 1.0, 10.0, 60.0}) {
        SCOPED_TRACE(fps);
        const Flown flown = fly(shot, fps);
        ASSERT_TRUE(flown.landing);
        EXPECT_NEAR(flown.landing->x, range, 1e-6 * range);
        EXPECT_NEAR(flown.landing->time, time, 1e-6 * time);
        EXPECT_NEAR(flown.landing->impactSpeed(), shot.speed, 1e-6 * shot.speed);
    }
}

TEST_F(LandingFlightTest, WithDragTheShotLandsWhereShortFramesPutIt) {
    const hostsupport::Shot shot;
    const Flown reference = fly(shot, 600.0);
    ASSERT_TRUE(reference.landing);
    const struct {
        double fps, within;  // metres
    } cases[] = {{1.0, 5e-3}, {10.0, 1e-4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        const Flown flown = fly(shot, c.fps);
        ASSERT_TRUE(flown.landing);
        EXPECT_NEAR(flown.landing->x, reference.landing->x, c.within);
        // Straight lines between the frames would be 1e-3 s and 3e-3 m/s off at 1 frame/s.
        EXPECT_NEAR(flown.landing->time, reference.landing->time, 1e-5);
        EXPECT_NEAR(flown.landing->impactSpeed(), reference.landing->impactSpeed(), 5e-4);
    }
}

// The height cubic of a frame that starts at launch height is s q(s); the roots of the quadratic
// q, by the formula in long double, are the crossings apart from s = 0. The landing is the one
// in (0, 1] where the cubic comes down.
double downwardRootOfLaunchFrame(const FlightFrame& a, const FlightFrame& b) {
    const long double h = static_cast<long double>(b.t) - a.t;
    const long double m0 = h * a.vy, m1 = h * b.vy, y1 = b.y;
    // y(s) = m0 s + (3 y1 - 2 m0 - m1) s^2 + (m0 + m1 - 2 y1) s^3, with y(0) = 0.
    const long double qa = m0 + m1 - 2 * y1, qb = 3 * y1 - 2 * m0 - m1, qc = m0;
    const long double root = std::sqrt(qb * qb - 4 * qa * qc);
    double best = -1;
    for (long double s : {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)}) {
        const long double slope = qc + 2 * qb * s + 3 * qa * s * s;
        if (s > 0 && s <= 1 && slope < 0) {
            best = std::max(best, static_cast<double>(s));
        }
    }
    return best;
}

TEST_F(LandingFlightTest, AShotThatLandsWithinItsFirstFrameLandsAtTheCubicsDescent) {
    hostsupport::Shot drag;
    hostsupport::Shot light;
    light.mass = 1e-9;  // drag stops it within a millisecond: the whole flight in one frame
    const struct {
        const char* what;
        hostsupport::Shot shot;
        double fps;
    } cases[] = {{"2 kg at 0.2 frames/s, apex inside the frame", drag, 0.2},
                 {"1e-9 kg at 60 frames/s", light, 60.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Flown flown = fly(c.shot, c.fps);
        ASSERT_TRUE(flown.landing);
        ASSERT_EQ(flown.frames.size(), 2u) << "lands within its first frame";
        const double expected = downwardRootOfLaunchFrame(flown.frames[0], flown.frames[1]);
        ASSERT_GT(expected, 0.0);
        EXPECT_NEAR(flown.landing->share, expected, 1e-9);
        EXPECT_LT(flown.landing->vy, 0.0);
    }
}

}  // namespace
