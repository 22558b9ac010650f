// Flies a set of shots through the Skelvane library loaded by name, with the double-precision
// driver (advanceSimDouble) and with r4_rkf45, and prints every frame as bit patterns. Run on
// two builds (native and Windows under Wine), the outputs are compared with
// `flight-agreement compare A B`; run on one build before and after a change that must keep
// every bit, they are compared byte for byte.
//
// The flights: the default shot and the fall from rest (600 frames at 60 a second), and the
// drag-dominated shot (20 frames of 0.5 s, where nearly every step size comes from the error
// estimate), each at tolerance exponents -3, -6 and -9 (r4_rkf45 raises the last to its floor).
//
//   flight-agreement fly              prints the flights
//   flight-agreement compare A B      exit 0 when A and B agree (see compare below)
//
// Output lines: "<driver> <shot> <exponent> <frame> <answers> <t> <y0> <y1> <y2> <y3>": the
// frame's flags in order (the project's frame routine answers them), then each value as the
// eight hex digits of its float bits, then the same values as hex floats after a '#'.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame_protocol.h"
#include "loaded_library.h"
#include "shot.h"
#include "skelvane_exports.h"

namespace {

struct Flight {
    const char* name;
    hostsupport::Shot shot;
    int frames;
    float frameSeconds;  // as the host passes it
};

const Flight kFlights[] = {
    {"default", hostsupport::Shot{}, 600, static_cast<float>(1.0 / 60.0)},
    {"fall", hostsupport::fallFromRest(), 600, static_cast<float>(1.0 / 60.0)},
    {"drag", hostsupport::dragDominatedShot(), 20, 0.5f},
};
constexpr int32_t kToleranceExponents[] = {-3, -6, -9};

uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The frame's answers, in order: "2", or "7,2" when a crowded call was asked again.
std::string answersOf(const hostsupport::FrameOutcome& out) {
    std::string text;
    for (int i = 0; i < out.advances; ++i) {
        text += (i > 0 ? "," : "") + std::to_string(out.answers[i]);
    }
    return text;
}

void printFrame(const char* driver, const Flight& flight, int32_t exponent, int frame,
                const hostsupport::FrameOutcome& out, float t, const float* y) {
    const float values[5] = {t, y[0], y[1], y[2], y[3]};
    std::printf("%s %s %d %d %s", driver, flight.name, int(exponent), frame,
                answersOf(out).c_str());
    for (float v : values) {
        std::printf(" %08lx", static_cast<unsigned long>(bitsOf(v)));
    }
    std::printf(" #");
    for (float v : values) {
        std::printf(" %a", double(v));
    }
    std::printf("\n");
}

// The double-precision driver, frame by frame as the game runs it.
void flyDouble(const hostsupport::SkelvaneExports& api, const Flight& flight, int32_t exponent) {
    api.selectRHS(1, 4, hostsupport::doubleModelParameters(flight.shot).data());
    api.initSimDouble(4, exponent, hostsupport::initialValues(flight.shot).data());
    float t = 0.0f;
    float y[4] = {};
    for (int frame = 1; frame <= flight.frames; ++frame) {
        const hostsupport::FrameOutcome out =
            hostsupport::advanceSimulationFrame(api, t, flight.frameSeconds);
        api.getSimStateDouble(&t, y);
        printFrame("r8", flight, exponent, frame, out, t, y);
        if (!out.complete) {
            return;  // the output shows where it stopped; the comparison decides
        }
    }
}

// The single-precision driver on arrays of its own, with the drag lumped into one coefficient
// for the same sphere.
void flySingle(const hostsupport::SkelvaneExports& api, const Flight& flight, int32_t exponent) {
    api.updateParams(hostsupport::singleModelParameters(flight.shot).data());
    hostsupport::SingleFlight single;
    const std::array<float, 4> launch = hostsupport::launchState(flight.shot);
    std::memcpy(single.y, launch.data(), sizeof single.y);
    single.relerr = static_cast<float>(std::pow(10.0, double(exponent)));
    single.abserr = single.relerr;
    for (int frame = 1; frame <= flight.frames; ++frame) {
        const hostsupport::FrameOutcome out = hostsupport::advanceSingleFrame(
            api, single, static_cast<float>(frame) * flight.frameSeconds);
        printFrame("r4", flight, exponent, frame, out, single.t, single.y);
        if (!out.complete) {
            return;
        }
    }
}

int fly() {
    hostsupport::LoadedLibrary library("Skelvane");
    if (!library.loaded()) {
        std::fprintf(stderr, "cannot load Skelvane: %s\n", library.error().c_str());
        return 2;
    }
    hostsupport::SkelvaneExports api;
    const std::vector<std::string> missing = api.lookUp(library);
    if (!missing.empty()) {
        std::fprintf(stderr, "Skelvane lacks the export %s\n", missing[0].c_str());
        return 2;
    }
    for (const Flight& flight : kFlights) {
        for (int32_t exponent : kToleranceExponents) {
            flyDouble(api, flight, exponent);
            flySingle(api, flight, exponent);
        }
    }
    return 0;
}

// One parsed line: its label, flag and bit patterns.
struct Row {
    std::string driver;
    std::string flight;  // shot and tolerance exponent
    int frame = 0;
    std::string flags;
    std::vector<uint32_t> bits;
    std::string text;
};

std::vector<Row> readRows(const char* path) {
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // Wine's console writes CR LF
        }
        Row row;
        row.text = line;
        std::istringstream fields(line.substr(0, line.find('#')));
        fields >> row.driver;
        if (row.driver != "r4" && row.driver != "r8") {
            rows.push_back(row);  // "r4 absent" and the like compare as text
            continue;
        }
        std::string shot, exponent;
        fields >> shot >> exponent >> row.frame >> row.flags;
        row.flight = shot + " " + exponent;
        std::string hex;
        while (fields >> hex) {
            row.bits.push_back(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
        }
        rows.push_back(row);
    }
    return rows;
}

// Distance in units in the last place between two floats of the same sign.
int64_t ulpDistance(uint32_t a, uint32_t b) {
    auto ordered = [](uint32_t bits) -> int64_t {
        return (bits & 0x80000000u) ? -int64_t(bits & 0x7FFFFFFFu) : int64_t(bits);
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

// Flags, frame counts and the drivers' outcomes must be identical. Values must be equal to the
// bit, or one unit in the last place of the float apart: both builds integrate in IEEE double
// (SSE2) with the same operations in the same order; only the C runtimes' pow may differ in the
// last place of a double, which moves a step size by about 1e-16 relative. The state read back is
// rounded to float (24 bits), so such a difference shows, if at all, as a float rounded the other
// way: one unit. More than one unit, or any difference in a flag, is a real divergence.
constexpr int64_t kUlpBound = 1;

int compare(const char* pathA, const char* pathB) {
    const std::vector<Row> a = readRows(pathA);
    const std::vector<Row> b = readRows(pathB);
    if (a.empty()) {
        std::fprintf(stderr, "%s has no frames\n", pathA);
        return 1;
    }
    if (a.size() != b.size()) {
        std::fprintf(stderr, "frame counts differ: %zu and %zu lines\n", a.size(), b.size());
        return 1;
    }
    int64_t worst = 0;
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Row& x = a[i];
        const Row& y = b[i];
        if (x.bits.empty() || y.bits.empty()) {
            if (x.text != y.text) {
                std::fprintf(stderr, "line %zu differs:\n  %s\n  %s\n", i + 1, x.text.c_str(),
                             y.text.c_str());
                return 1;
            }
            continue;
        }
        if (x.driver != y.driver || x.flight != y.flight || x.frame != y.frame ||
            x.flags != y.flags || x.bits.size() != y.bits.size()) {
            std::fprintf(stderr, "frame or flag differs:\n  %s\n  %s\n", x.text.c_str(),
                         y.text.c_str());
            return 1;
        }
        bool rowDiffers = false;
        for (std::size_t k = 0; k < x.bits.size(); ++k) {
            const int64_t d = ulpDistance(x.bits[k], y.bits[k]);
            if (d > worst) {
                worst = d;
            }
            rowDiffers = rowDiffers || d != 0;
        }
        if (rowDiffers) {
            ++differing;
        }
        if (worst > kUlpBound) {
            std::fprintf(stderr, "values differ by more than %lld ulp:\n  %s\n  %s\n",
                         static_cast<long long>(kUlpBound), x.text.c_str(), y.text.c_str());
            return 1;
        }
    }
    std::printf("agreement: %zu lines, %d differ in the last place (at most %lld ulp)\n", a.size(),
                differing, static_cast<long long>(worst));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "fly") == 0) {
        return fly();
    }
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) {
        return compare(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: flight-agreement fly | compare A B\n");
    return 2;
}
