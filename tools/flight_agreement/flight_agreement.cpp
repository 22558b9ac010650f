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
//   flight-agreement fly                one after the other in the default simulation
//   flight-agreement fly-interleaved    the same lines, every flight in a simulation of its own
//                                       and the frames of all of them interleaved
//   flight-agreement compare A B        exit 0 when A and B agree (see compare below)
//   flight-agreement same A B           exit 0 when A and B agree to the bit
//   flight-agreement check-interleaved  flies both in this process: exit 0 when they are the same
//
// Output lines: "<driver> <shot> <exponent> <frame> <answers> <t> <y0> <y1> <y2> <y3>": the
// frame's flags in order (the project's frame routine answers them), then each value as the
// eight hex digits of its float bits, then the same values as hex floats after a '#'.
//
// Interleaved, each double-precision flight has a twin in one more simulation, flown with one
// simFlyFrame call per frame: its last flag and bits must be those of the host's loop, frame
// for frame; a line "simFlyFrame differs: ..." says where they are not.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "float_bits.h"
#include "frame_protocol.h"
#include "loaded_library.h"
#include "shot.h"
#include "simulation.h"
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

// The frame's answers, in order: "2", or "7,2" when a crowded call was asked again.
std::string answersOf(const hostsupport::FrameOutcome& out) {
    std::string text;
    for (int i = 0; i < out.advances; ++i) {
        text += (i > 0 ? "," : "") + std::to_string(out.answers[i]);
    }
    return text;
}

// Time and state as the eight hex digits of each one's float bits.
std::string bitsText(const float values[5]) {
    std::string text;
    char hex[16];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(hex, sizeof hex, " %08lx",
                      static_cast<unsigned long>(hostsupport::bitsOf(values[i])));
        text += hex;
    }
    return text;
}

std::string frameLine(const char* driver, const Flight& flight, int32_t exponent, int frame,
                      const std::string& answers, const float values[5]) {
    std::string line = std::string(driver) + " " + flight.name + " " + std::to_string(exponent) +
                       " " + std::to_string(frame) + " " + answers + bitsText(values) + " #";
    char text[32];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(text, sizeof text, " %a", double(values[i]));
        line += text;
    }
    return line;
}

using hostsupport::Driver;

// One flight of the matrix in one simulation, flown a frame at a time. Each frame leaves its
// line, and its last answer and values for the comparison of the library's frames with the
// host's.
class MatrixFlight {
  public:
    MatrixFlight(hostsupport::Simulation sim, const Flight& flight, int32_t exponent, Driver driver)
        : flight_(flight),
          exponent_(exponent),
          shot_(sim, hostsupport::FlightSetup{driver, flight.shot, exponent}) {}

    void start() { shot_.start(); }

    bool over() const { return over_; }
    const std::vector<std::string>& lines() const { return lines_; }
    // Per frame: its last answer and the bits of time and state.
    const std::vector<std::string>& lastAnswers() const { return lastAnswers_; }
    std::string name() const { return std::string(flight_.name) + " " + std::to_string(exponent_); }

    // The next frame, as the game runs it. A frame after which the flight cannot go on (5, 6 or
    // 8) ends it: the output shows where it stopped, and the comparison decides. Every other
    // answer goes on, whether or not the frame reached its end, in both the host's loop and
    // simFlyFrame's frames, so that a twin stops exactly where its host loop does.
    void flyFrame() {
        if (over_) {
            return;
        }
        const int frame = static_cast<int>(lines_.size()) + 1;
        const hostsupport::FlownFrame reached =
            shot_.flyFrame(flight_.frameSeconds, static_cast<float>(frame) * flight_.frameSeconds);
        const float values[5] = {reached.time, reached.state[0], reached.state[1], reached.state[2],
                                 reached.state[3]};
        const std::string answers = answersOf(reached.outcome);
        const char* driver = shot_.setup().driver == Driver::single ? "r4" : "r8";
        lines_.push_back(frameLine(driver, flight_, exponent_, frame, answers, values));
        lastAnswers_.push_back(answers.substr(answers.find_last_of(',') + 1) + bitsText(values));
        over_ = !reached.goesOn() || frame == flight_.frames;
    }

  private:
    const Flight& flight_;
    int32_t exponent_;
    hostsupport::ShotFlight shot_;
    std::vector<std::string> lines_;
    std::vector<std::string> lastAnswers_;
    bool over_ = false;
};

// The flights of the matrix in the order the output lists them: per shot and exponent, the
// double-precision flight, then the single-precision one.
struct Planned {
    const Flight* flight;
    int32_t exponent;
    Driver driver;
};

std::vector<Planned> matrix() {
    std::vector<Planned> plan;
    for (const Flight& flight : kFlights) {
        for (int32_t exponent : kToleranceExponents) {
            plan.push_back({&flight, exponent, Driver::hostFrames});
            plan.push_back({&flight, exponent, Driver::single});
        }
    }
    return plan;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

// One flight after the other, all in the default simulation through the exports without a
// handle.
std::vector<std::string> flySequentially(const hostsupport::SkelvaneExports& api) {
    std::vector<std::string> lines;
    for (const Planned& p : matrix()) {
        MatrixFlight flight(hostsupport::Simulation::defaultOne(api), *p.flight, p.exponent,
                            p.driver);
        flight.start();
        while (!flight.over()) {
            flight.flyFrame();
        }
        append(lines, flight.lines());
    }
    return lines;
}

// Every flight of the matrix in a simulation of its own, and for each double-precision flight
// a twin flown with simFlyFrame, all at once: their frames in a fixed random order, with a
// simulation made, flown a frame and destroyed now and then between them. The lines come out
// in the order of the sequential flights; then a line for every frame where a twin differs.
std::vector<std::string> flyInterleaved(const hostsupport::SkelvaneExports& api) {
    std::vector<Planned> plan = matrix();
    const std::size_t listed = plan.size();
    for (std::size_t i = 0; i < listed; ++i) {
        if (plan[i].driver == Driver::hostFrames) {
            plan.push_back({plan[i].flight, plan[i].exponent, Driver::libraryFrames});
        }
    }
    std::vector<hostsupport::SimulationHandle> handles;
    std::vector<MatrixFlight> flights;
    handles.reserve(plan.size());
    flights.reserve(plan.size());
    for (const Planned& p : plan) {
        handles.emplace_back(api);
        flights.emplace_back(handles.back(), *p.flight, p.exponent, p.driver);
        flights.back().start();
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        order.insert(order.end(), static_cast<std::size_t>(plan[i].flight->frames), i);
    }
    // Fisher-Yates on mt19937's numbers, which the standard fixes on every platform.
    std::mt19937 random(27);
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        std::swap(order[i], order[random() % (i + 1)]);
    }
    for (std::size_t slot = 0; slot < order.size(); ++slot) {
        flights[order[slot]].flyFrame();
        if (slot % 64 == 0) {
            const hostsupport::SimulationHandle passer(api);
            MatrixFlight(passer, kFlights[2], -3, Driver::hostFrames).start();
            passer.advanceSimDouble(0.25f);
        }
    }

    std::vector<std::string> lines;
    for (std::size_t i = 0; i < listed; ++i) {
        append(lines, flights[i].lines());
    }
    for (std::size_t i = listed, host = 0; i < plan.size(); ++i, host += 2) {
        const std::vector<std::string>& library = flights[i].lastAnswers();
        const std::vector<std::string>& hostLoop = flights[host].lastAnswers();
        for (std::size_t k = 0; k < std::max(library.size(), hostLoop.size()); ++k) {
            if (k >= library.size() || k >= hostLoop.size() || library[k] != hostLoop[k]) {
                lines.push_back(
                    "simFlyFrame differs: " + flights[i].name() + " frame " +
                    std::to_string(k + 1) + ": " + (k < library.size() ? library[k] : "no frame") +
                    ", the host's loop: " + (k < hostLoop.size() ? hostLoop[k] : "no frame"));
                break;
            }
        }
    }
    return lines;
}

// The library, loaded by name with every export; nullptr with a message when it cannot be.
std::unique_ptr<hostsupport::LoadedLibrary> loadSkelvane(hostsupport::SkelvaneExports& api) {
    auto library = std::make_unique<hostsupport::LoadedLibrary>("Skelvane");
    const std::string problem = hostsupport::whyUnusable(*library, api);
    if (!problem.empty()) {
        std::fprintf(stderr, "Skelvane: %s\n", problem.c_str());
        return nullptr;
    }
    return library;
}

int fly(bool interleaved) {
    hostsupport::SkelvaneExports api;
    const auto library = loadSkelvane(api);
    if (!library) {
        return 2;
    }
    const std::vector<std::string> lines = interleaved ? flyInterleaved(api) : flySequentially(api);
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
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

std::vector<Row> parseRows(std::istream& in) {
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

std::vector<Row> readRows(const char* path) {
    std::ifstream in(path);
    return parseRows(in);
}

std::vector<Row> rowsOf(const std::vector<std::string>& lines) {
    std::istringstream in;
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    in.str(text);
    return parseRows(in);
}

// Distance in units in the last place between two floats of the same sign.
int64_t ulpDistance(uint32_t a, uint32_t b) {
    auto ordered = [](uint32_t bits) -> int64_t {
        return (bits & 0x80000000u) ? -int64_t(bits & 0x7FFFFFFFu) : int64_t(bits);
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

// Across builds, flags, frame counts and the drivers' outcomes must be identical. Values must be
// equal to the bit, or one unit in the last place of the float apart: both builds integrate in
// IEEE double (SSE2) with the same operations in the same order; only the C runtimes' pow may
// differ in the last place of a double, which moves a step size by about 1e-16 relative. The
// state read back is rounded to float (24 bits), so such a difference shows, if at all, as a
// float rounded the other way: one unit. More than one unit, or any difference in a flag, is a
// real divergence. Within one build every value must be equal to the bit: no unit at all.
constexpr int64_t kUlpBoundAcrossBuilds = 1;

// What a comparison found when it passed.
struct Agreement {
    std::size_t lines = 0;
    int differing = 0;  // lines with a value not equal to the bit
    int64_t worst = 0;  // the largest distance in units in the last place
};

// Compares line by line; false, after saying why on stderr, when a flag or frame differs or a
// value by more than ulpBound.
bool compareRows(const std::vector<Row>& a, const std::vector<Row>& b, int64_t ulpBound,
                 Agreement& found) {
    if (a.empty()) {
        std::fprintf(stderr, "no frames to compare\n");
        return false;
    }
    if (a.size() != b.size()) {
        std::fprintf(stderr, "frame counts differ: %zu and %zu lines\n", a.size(), b.size());
        return false;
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
                return false;
            }
            continue;
        }
        if (x.driver != y.driver || x.flight != y.flight || x.frame != y.frame ||
            x.flags != y.flags || x.bits.size() != y.bits.size()) {
            std::fprintf(stderr, "frame or flag differs:\n  %s\n  %s\n", x.text.c_str(),
                         y.text.c_str());
            return false;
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
        if (worst > ulpBound) {
            std::fprintf(stderr, "values differ by more than %lld ulp:\n  %s\n  %s\n",
                         static_cast<long long>(ulpBound), x.text.c_str(), y.text.c_str());
            return false;
        }
    }
    found = Agreement{a.size(), differing, worst};
    return true;
}

// Two builds' outputs.
int compare(const char* pathA, const char* pathB) {
    Agreement found;
    if (!compareRows(readRows(pathA), readRows(pathB), kUlpBoundAcrossBuilds, found)) {
        return 1;
    }
    std::printf("agreement: %zu lines, %d differ in the last place (at most %lld ulp)\n",
                found.lines, found.differing, static_cast<long long>(found.worst));
    return 0;
}

// Two outputs of one build.
int same(const char* pathA, const char* pathB) {
    Agreement found;
    if (!compareRows(readRows(pathA), readRows(pathB), 0, found)) {
        return 1;
    }
    std::printf("same: %zu lines, every flag and value equal to the bit\n", found.lines);
    return 0;
}

// The matrix interleaved in simulations of their own against the flights one after the other
// in the default simulation, in this process.
int checkInterleaved() {
    hostsupport::SkelvaneExports api;
    const auto library = loadSkelvane(api);
    if (!library) {
        return 2;
    }
    const std::vector<Row> sequential = rowsOf(flySequentially(api));
    const std::vector<Row> interleaved = rowsOf(flyInterleaved(api));
    Agreement found;
    if (!compareRows(sequential, interleaved, 0, found)) {
        return 1;
    }
    std::printf(
        "interleaved: %zu lines, every flight in a simulation of its own (simFlyFrame's too) "
        "equal to the bit to the flights one after the other in the default simulation\n",
        found.lines);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 2 && (command == "fly" || command == "fly-interleaved")) {
        return fly(command == "fly-interleaved");
    }
    if (argc == 2 && command == "check-interleaved") {
        return checkInterleaved();
    }
    if (argc == 4 && command == "compare") {
        return compare(argv[2], argv[3]);
    }
    if (argc == 4 && command == "same") {
        return same(argv[2], argv[3]);
    }
    std::fprintf(stderr,
                 "usage: flight-agreement fly | fly-interleaved | check-interleaved | compare A B "
                 "| same A B\n");
    return 2;
}
