// The Skelvane exports as a host sees them: looked up by undecorated name in the library loaded
// at run time. Every test gets a fresh load in a fresh scratch directory.
#ifndef SKELVANE_TESTS_SKELVANE_API_H
#define SKELVANE_TESTS_SKELVANE_API_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "scratch_directory.h"
#include "shot.h"
#include "skelvane.h"
#include "skelvane_exports.h"
#include "text_file.h"

// Every export, looked up by name when the test starts.
using SkelvaneApi = hostsupport::SkelvaneExports;

// The drag shot of the demo: 2 kg sphere of radius 0.1 m, g = -9.81, Cd = 0.47, rho = 1.225.
// Each field starts at the default shot's value (host/shot.h); a test changes the ones it needs.
struct ShotParams {
    float mass = float(hostsupport::Shot{}.mass);
    float gravity = float(hostsupport::Shot{}.gravity);
    float dragCoefficient = float(hostsupport::Shot{}.dragCoefficient);
    float density = float(hostsupport::Shot{}.density);
    float radius = float(hostsupport::Shot{}.radius);

    std::vector<float> asArray() const;  // the 50 parameters selectRHS takes
};

// Initial values in SimState's layout: x, vx, y, vy, then zeros up to 20 entries.
std::vector<float> initialState(float x, float vx, float y, float vy);

class SkelvaneTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // selectRHS(1, 4, params) and initSimDouble(4, power, state).
    void startShot(const ShotParams& params, const std::vector<float>& state, int32_t power);
    // The trace file's text so far, read in text mode (CR LF as LF on Windows).
    std::string trace() const;
    // Reads t and the state back.
    struct Readback {
        float t;
        float y[100];  // room for any equation count
    };
    Readback readBack() const;

    testsupport::ScratchDirectory scratch_;
    hostsupport::LoadedLibrary library_{"Skelvane"};
    SkelvaneApi api_;
};

#endif
