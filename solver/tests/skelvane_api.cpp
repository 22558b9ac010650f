/*
 * Builds the parameter and state arrays the library takes, checks every export at test start, and
 * starts or reads back the double-precision simulation for the tests.
 */
#include "skelvane_api.h"

std::vector<float> ShotParams::asArray() const {
    // Only the first five of the 50 entries are set; the rest stay zero.
    std::vector<float> params(50, 0.0f);
    params[0] = mass;
    params[1] = gravity;
    params[2] = dragCoefficient;
    params[3] = density;
    params[4] = radius;
    return params;
}

std::vector<float> initialState(float x, float vx, float y, float vy) {
    std::vector<float> state(20, 0.0f);
    state[0] = x;
    state[1] = vx;
    state[2] = y;
    state[3] = vy;
    return state;
}

void SkelvaneTest::SetUp() {
    ASSERT_TRUE(library_.loaded()) << library_.error();
    // lookUp returns the names it could not find, so each one is reported before SetUp stops.
    for (const std::string& name : api_.lookUp(library_)) {
        ADD_FAILURE() << "export " << name << " is missing or its name is decorated";
    }
    ASSERT_FALSE(HasFailure());
}

void SkelvaneTest::startShot(const ShotParams& params, const std::vector<float>& state,
                             int32_t power) {
    api_.selectRHS(1, 4, params.asArray().data());
    ASSERT_EQ(api_.initSimDouble(4, power, state.data()), SKELVANE_FLAG_START);
}

std::string SkelvaneTest::trace() const {
    return testsupport::readTextFile("op1.txt");
}

SkelvaneTest::Readback SkelvaneTest::readBack() const {
    // Zeroed first, so entries the library leaves unwritten read as zero.
    Readback r{};
    api_.getSimStateDouble(&r.t, r.y);
    return r;
}
