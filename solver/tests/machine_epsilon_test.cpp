// The machine-epsilon probes: exact powers of two, the same on every call.
#include <cmath>

#include "skelvane_api.h"

// Three rounds of calls show that the probes give the same powers of two each time; 2^-24 would
// vanish when added to 1 in float, while 2^-23 does not.
TEST_F(SkelvaneTest, EpsilonProbesReturnTheUnitRoundoffOfEachPrecision) {
    const float single = std::ldexp(1.0f, -23);
    const double twice = std::ldexp(1.0, -52);
    for (int call = 0; call < 3; ++call) {  // before anything else, and again
        EXPECT_EQ(api_.calcEpsilon(), single);
        EXPECT_EQ(api_.calcEpsilonDouble(), twice);
    }
    EXPECT_NE(api_.calcEpsilon(), std::ldexp(1.0f, -24)) << "the final trial value";
    EXPECT_EQ(static_cast<float>(1.0f + api_.calcEpsilon()) > 1.0f, true);
}

// The probes run between two advances of a running shot: t and the four state entries must read
// back unchanged, and the next quarter-second advance must still reach its target.
TEST_F(SkelvaneTest, EpsilonProbesChangeNothingTheSimulationReads) {
    startShot(ShotParams(), initialState(0, 10, 0, 10), -6);
    ASSERT_EQ(api_.advanceSimDouble(0.25f), SKELVANE_FLAG_REACHED);
    const Readback before = readBack();
    api_.calcEpsilon();
    api_.calcEpsilonDouble();
    const Readback after = readBack();
    EXPECT_EQ(after.t, before.t);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(after.y[i], before.y[i]);
    }
    EXPECT_EQ(api_.advanceSimDouble(0.25f), SKELVANE_FLAG_REACHED);
}
