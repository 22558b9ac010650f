// The demo host: does what the game does with Skelvane. It loads the library by name and flies
// a shot with and without drag and with the single-precision driver, and on request a fan of
// shots at many angles, all at the same time, frame by frame, each in a simulation of its own.
// It prints a summary, and writes the frames as CSV and the trajectories as SVG.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "flight.h"
#include "flight_csv.h"
#include "frame_protocol.h"
#include "loaded_library.h"
#include "trajectory_svg.h"

namespace {

// The most shots a fan may have: every one takes a simulation, and the library has 1024.
constexpr int kMaxFanShots = 1000;

// The most frames the demo keeps, all flights together, each counted up to its time limit: 20
// bytes a frame, and 16 more while the picture is drawn. A fan of 1000 at 60 frames/s keeps
// up to 7.2 million.
constexpr double kMaxFramesKept = 10e6;

struct Options {
    demo::ShotSettings shot;
    int fanShots = 0;
    std::string csvPath = "flight.csv";
    std::string svgPath = "trajectories.svg";
};

std::string usage() {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g s", demo::kFlightTimeLimitSeconds);
    char kept[192];
    std::snprintf(kept, sizeof kept,
                  "Every frame of every flight is kept, at most %.0f million in all, each flight\n"
                  "counted up to the time limit: a fan of 1000 flies at up to %.0f frames/s.\n",
                  kMaxFramesKept / 1e6,
                  std::floor(kMaxFramesKept / (kMaxFanShots + 3) / demo::kFlightTimeLimitSeconds));
    return std::string(
               "usage: skelvane-demo [options]\n"
               "Flies one shot three times through the Skelvane library loaded by name: with "
               "drag,\n"
               "without drag, and with drag on the single-precision driver r4_rkf45. All fly at\n"
               "the same time, frame by frame, each in a simulation of its own. Prints a "
               "summary,\n"
               "writes every frame as CSV and the trajectories as an SVG picture.\n"
               "  --mass KG          mass of the sphere (default 2)\n"
               "  --gravity M/S2     acceleration along +y, negative pulls down (default -9.81)\n"
               "  --cd C             drag coefficient (default 0.47)\n"
               "  --density KG/M3    fluid density (default 1.225)\n"
               "  --radius M         sphere radius (default 0.1)\n"
               "  --speed M/S        launch speed (default 30)\n"
               "  --angle DEG        launch angle above the horizontal, above 0 to 90 (default "
               "45)\n"
               "  --tolerance EXP    tolerance exponent: both tolerances are 10^EXP (default -6)\n"
               "  --fps N            frames per second (default 60)\n"
               "  --fan N            also fire a fan of N shots like the one with drag, all at "
               "once\n"
               "                     (N from 1 to 1000), at the angles 90 k / (N + 1) degrees "
               "for\n"
               "                     k = 1 to N: 5 shots fly at 15, 30, 45, 60 and 75 degrees, "
               "whatever\n"
               "                     --angle says. Each flies as a game script flies it, one "
               "simFlyFrame\n"
               "                     call per frame, so the summary shows each frame's last "
               "flag.\n"
               "  --csv PATH         frames as CSV (default flight.csv)\n"
               "  --svg PATH         picture of the trajectories (default trajectories.svg)\n"
               "  --help             this text\n"
               "Values follow their option or join it with \"=\" (--fps=30). Numbers are decimal,\n"
               "with an exponent if wished (1e-4), finite, and never hexadecimal. --csv and --svg\n"
               "name two different files.\n"
               "A flight ends when it comes back down to launch height, or after ") +
           limit + " of flight time.\n" + kept +
           "Time of flight, range and impact speed are where the flight comes back down to\n"
           "launch height within the first frame that ends at or below it: on the cubic path\n"
           "through that frame's two ends, which matches both frames' positions and velocities\n"
           "(so a flight without drag, a parabola, lands on the closed form printed for it at\n"
           "any frame rate). The frames themselves are the solver's values; the apex is the\n"
           "highest of them. A frame that holds a whole stiff flight is not resolved by a cubic:\n"
           "a 1e-9 kg sphere (--mass 1e-9) truly lands after about 0.96 ms, but at 60 frames/s\n"
           "its one frame ends below launch height and the cubic says 16.5 ms; give such a shot\n"
           "more frames per second (--fps 10000).\n"
           "A \"-\" in the summary means that flight did not land: it was still in the air at\n"
           "the time limit (--gravity 0, --gravity 9.81, or --speed 10000 without drag), it\n"
           "never rose above launch height (--speed 0), or the solver stopped it; the lines\n"
           "after the table say which.\n";
}

// A number as people write it in decimal: an optional sign, digits with at most one point, and
// an optional exponent ("1e-4"). strtod alone would also take hexadecimal ("0x10"), "inf", "nan"
// and leading blanks.
bool isDecimal(const std::string& text) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

// A decimal number that a double holds as a finite value (no overflow, no underflow).
bool parseNumber(const std::string& text, double& value) {
    if (!isDecimal(text)) {
        return false;
    }
    errno = 0;
    value = std::strtod(text.c_str(), nullptr);
    return errno == 0 && std::isfinite(value);
}

// Whether two paths name one file, written alike or not ("x", "./x", a link to it).
bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(a, b, error)) {
        return true;  // both exist and are one file
    }
    auto resolved = [&](const std::string& path) {
        std::error_code ignored;
        const fs::path absolute = fs::absolute(path, ignored);
        const fs::path canonical = fs::weakly_canonical(absolute, ignored);
        return (canonical.empty() ? absolute : canonical).lexically_normal();
    };
    return resolved(a) == resolved(b);
}

struct NumericOption {
    const char* name;
    double* target;
    double low, high;
    bool lowInclusive;
};

// Returns an error message, or an empty string when the options are fine.
std::string parseOptions(int argc, char** argv, Options& options, bool& help) {
    demo::ShotSettings& s = options.shot;
    hostsupport::Shot& shot = s.shot;
    double tolerance = s.toleranceExponent;
    double fan = 0;
    // A shot aimed at or below the horizontal lands at once: no flight to show.
    const NumericOption numeric[] = {
        {"--mass", &shot.mass, 0.0, 1e6, false},
        {"--gravity", &shot.gravity, -1e4, 1e4, true},
        {"--cd", &shot.dragCoefficient, 0.0, 100.0, true},
        {"--density", &shot.density, 0.0, 1e5, true},
        {"--radius", &shot.radius, 0.0, 100.0, true},
        {"--speed", &shot.speed, 0.0, 1e4, true},
        {"--angle", &shot.angleDegrees, 0.0, 90.0, false},
        {"--tolerance", &tolerance, -15, 0, true},
        {"--fps", &s.framesPerSecond, 0.0, 10000.0, false},
        {"--fan", &fan, 1, kMaxFanShots, true},
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            return "";
        }
        std::string value;
        const std::size_t equals = arg.find('=');
        const bool valueAttached = equals != std::string::npos;
        if (valueAttached) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        // The option is named as unknown whatever follows it.
        const NumericOption* number = nullptr;
        for (const NumericOption& o : numeric) {
            if (arg == o.name) {
                number = &o;
            }
        }
        const bool path = arg == "--csv" || arg == "--svg";
        if (number == nullptr && !path) {
            return "unknown option " + arg;
        }
        if (!valueAttached) {
            if (i + 1 == argc) {
                return "option " + arg + " needs a value";
            }
            value = argv[++i];
        }
        if (path) {
            if (value.empty()) {
                return "option " + arg + " needs a file name";
            }
            (arg == "--csv" ? options.csvPath : options.svgPath) = value;
            continue;
        }
        const NumericOption& o = *number;
        double v = 0;
        if (!parseNumber(value, v) || !(o.lowInclusive ? v >= o.low : v > o.low) || v > o.high) {
            char range[128];
            std::snprintf(range, sizeof range, "a decimal number %s %g and at most %g",
                          o.lowInclusive ? "from" : "above", o.low, o.high);
            return "bad value '" + value + "' for " + arg + ": expected " + range;
        }
        // The library takes its parameters as floats: a value that would arrive as 0 is not the
        // value asked for.
        if (v != 0.0 && static_cast<float>(v) == 0.0f) {
            return "bad value '" + value + "' for " + arg +
                   ": too small for a float, the library would receive 0";
        }
        *o.target = v;
    }
    // Two outputs in one file: the second would overwrite the first.
    if (sameFile(options.csvPath, options.svgPath)) {
        return "--csv " + options.csvPath + " and --svg " + options.svgPath +
               " name the same file: the picture would overwrite the frames";
    }
    if (tolerance != std::floor(tolerance)) {
        return "the tolerance exponent must be a whole number";
    }
    s.toleranceExponent = static_cast<int32_t>(tolerance);
    if (fan != std::floor(fan)) {
        return "bad value for --fan: a fan has a whole number of shots";
    }
    options.fanShots = static_cast<int>(fan);
    // Every frame is kept for the CSV and the picture: a run that could keep more than the
    // bound is refused at once rather than running out of memory on the way.
    const double flights = 3.0 + options.fanShots;
    const double framesEach = demo::frameLimit(s) + 1.0;  // the launch, then every frame flown
    if (flights * framesEach > kMaxFramesKept) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "%.0f flights of up to %.0f frames each (%g s at %g frames/s) could keep "
                      "%.0f frames, more than the %.0f the demo keeps: fewer shots in the fan or "
                      "fewer frames per second",
                      flights, framesEach, s.maxFlightSeconds, s.framesPerSecond,
                      flights * framesEach, kMaxFramesKept);
        return text;
    }
    return "";
}

std::string flagList(const demo::FlightSummary& f) {
    if (f.unusualFlags.empty()) {
        return "none";
    }
    std::string text;
    for (const auto& [flag, count] : f.unusualFlags) {
        text += (text.empty() ? "" : ", ") + hostsupport::flagInWords(flag) + ": " +
                std::to_string(count);
    }
    return text;
}

// Why a flight did not land, and the frames it went on from without a 2: those the frame
// routine's bound left early, or for simFlyFrame's frames, whose one answer cannot tell, those
// that answered otherwise. True when there was anything to say.
bool printStops(const demo::FlightSummary& f) {
    if (!f.stoppedBecause.empty()) {
        std::printf("  %s: no landing (-): %s\n", f.name.c_str(), f.stoppedBecause.c_str());
    }
    if (f.framesCutShort > 0) {
        std::printf(
            "  %s: %d frames left early after %d advances each; the next frame went "
            "on\n",
            f.name.c_str(), f.framesCutShort, hostsupport::kMaxAdvancesPerFrame);
    }
    if (f.framesGoneOnWithoutReached > 0) {
        std::printf(
            "  %s: %d frames ended on an answer other than 2 (reached), at their end or left "
            "early; the next frame went on\n",
            f.name.c_str(), f.framesGoneOnWithoutReached);
    }
    return !f.stoppedBecause.empty() || f.framesCutShort > 0 || f.framesGoneOnWithoutReached > 0;
}

// A number of the summary to three decimals; "-" for a number of the landing (ofTheLanding)
// when the flight did not land.
std::string summaryCell(const demo::FlightSummary& f, double value, bool ofTheLanding) {
    if (ofTheLanding && !f.landed) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

void printSummary(const std::vector<const demo::FlightSummary*>& flights) {
    auto cells = [&](auto cellOf) {
        for (const auto* f : flights) {
            std::printf("%24s", cellOf(*f).c_str());
        }
        std::printf("\n");
    };
    auto row = [&](const char* label, double demo::FlightSummary::*field, bool ofTheLanding) {
        std::printf("%-22s", label);
        cells([&](const demo::FlightSummary& f) { return summaryCell(f, f.*field, ofTheLanding); });
    };
    std::printf("%-22s", "");
    cells([](const demo::FlightSummary& f) { return f.name; });
    row("time of flight (s)", &demo::FlightSummary::timeOfFlight, true);
    row("range (m)", &demo::FlightSummary::range, true);
    row("apex (m)", &demo::FlightSummary::apex, false);
    row("impact speed (m/s)", &demo::FlightSummary::impactSpeed, true);
    std::printf("%-22s", "frames");
    cells([](const demo::FlightSummary& f) { return std::to_string(f.frames.size() - 1); });
    std::printf("\nflags other than 2 (reached):\n");
    for (const auto* f : flights) {
        std::printf("  %s: %s\n", f->name.c_str(), flagList(*f).c_str());
        printStops(*f);
    }
}

// The fan, one row per shot; then the flags of the shots that had any.
void printFanSummary(const std::vector<const demo::FlightSummary*>& fan) {
    std::printf("\nfan of %zu shots, one simFlyFrame call per shot per frame:\n", fan.size());
    std::printf("%18s%21s%12s%10s%21s%8s\n", "flight", "time of flight (s)", "range (m)",
                "apex (m)", "impact speed (m/s)", "frames");
    for (const auto* f : fan) {
        std::printf("%18s%21s%12s%10s%21s%8zu\n", f->name.c_str(),
                    summaryCell(*f, f->timeOfFlight, true).c_str(),
                    summaryCell(*f, f->range, true).c_str(),
                    summaryCell(*f, f->apex, false).c_str(),
                    summaryCell(*f, f->impactSpeed, true).c_str(), f->frames.size() - 1);
    }
    std::printf("flags other than 2 (reached) as each frame's last:\n");
    bool any = false;
    for (const auto* f : fan) {
        if (!f->unusualFlags.empty()) {
            std::printf("  %s: %s\n", f->name.c_str(), flagList(*f).c_str());
        }
        any = printStops(*f) || any || !f->unusualFlags.empty();
    }
    if (!any) {
        std::printf("  fan: none\n");
    }
}

// The largest difference of position and velocity over the frames both flights flew (the
// launch frame, which both start from, is not counted).
void printAgreement(const demo::FlightSummary& a, const demo::FlightSummary& b) {
    double position = 0, velocity = 0;
    const std::size_t n = std::min(a.frames.size(), b.frames.size());
    for (std::size_t i = 1; i < n; ++i) {
        const demo::Frame& p = a.frames[i];
        const demo::Frame& q = b.frames[i];
        position = std::max(position, std::hypot(double(p.x) - q.x, double(p.y) - q.y));
        velocity = std::max(velocity, std::hypot(double(p.vx) - q.vx, double(p.vy) - q.vy));
    }
    std::printf(
        "%s vs %s over the %zu frames both flew: largest distance %.3g m, velocity "
        "difference %.3g m/s\n",
        a.name.c_str(), b.name.c_str(), n - 1, position, velocity);
}

// The shot in one line, for the summary's heading and the picture's title.
std::string describeShot(const demo::ShotSettings& settings, int fanShots) {
    const hostsupport::Shot& shot = settings.shot;
    char text[320];
    int length = std::snprintf(text, sizeof text,
                               "%g kg sphere, radius %g m, %g m/s at %g degrees; g %g m/s2, Cd %g, "
                               "density %g kg/m3; tolerances 1e%d, %g frames/s",
                               shot.mass, shot.radius, shot.speed, shot.angleDegrees, shot.gravity,
                               shot.dragCoefficient, shot.density, settings.toleranceExponent,
                               settings.framesPerSecond);
    if (fanShots > 0 && length > 0 && static_cast<std::size_t>(length) < sizeof text) {
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                      "; a fan of %d", fanShots);
    }
    return text;
}

// The k-th of n shots of a fan (k from 1): the angles divide the quarter circle evenly.
double fanAngle(int k, int n) {
    return 90.0 * k / (n + 1);
}

std::string fanShotName(double angleDegrees) {
    char text[48];
    std::snprintf(text, sizeof text, "fan %g deg", angleDegrees);
    return text;
}

// Flies the shots the options ask for, prints the summary and writes both files; the exit code.
int run(const Options& options) {
    hostsupport::LoadedLibrary library("Skelvane");
    hostsupport::SkelvaneExports api;
    const std::string problem = hostsupport::whyUnusable(library, api);
    if (!problem.empty()) {
        std::fprintf(stderr, "skelvane-demo: %s\n", problem.c_str());
        return 1;
    }

    const demo::ShotSettings& settings = options.shot;
    const hostsupport::Shot& shot = settings.shot;
    const std::string shotText = describeShot(settings, options.fanShots);
    std::printf("Skelvane demo: %s\n\n", shotText.c_str());

    std::vector<demo::Flight> flying;
    flying.reserve(3 + static_cast<std::size_t>(options.fanShots));
    flying.emplace_back(api, settings, "with drag", hostsupport::Driver::hostFrames);
    demo::ShotSettings vacuum = settings;
    vacuum.shot.density = 0.0;
    flying.emplace_back(api, vacuum, "without drag", hostsupport::Driver::hostFrames);
    flying.emplace_back(api, settings, "with drag, r4_rkf45", hostsupport::Driver::single);
    for (int k = 1; k <= options.fanShots; ++k) {
        demo::ShotSettings fanShot = settings;
        fanShot.shot.angleDegrees = fanAngle(k, options.fanShots);
        flying.emplace_back(api, fanShot, fanShotName(fanShot.shot.angleDegrees),
                            hostsupport::Driver::libraryFrames);
    }
    for (const demo::Flight& f : flying) {
        if (!f.made()) {
            std::fprintf(stderr, "skelvane-demo: %s: %s\n", f.summary().name.c_str(),
                         f.summary().stoppedBecause.c_str());
            return 1;
        }
    }
    demo::flyTogether(flying);

    const demo::FlightSummary& drag = flying[0].summary();
    const demo::FlightSummary& noDrag = flying[1].summary();
    const demo::FlightSummary& single = flying[2].summary();
    const std::vector<const demo::FlightSummary*> flights = {&drag, &noDrag, &single};
    std::vector<const demo::FlightSummary*> fan;
    for (std::size_t i = 3; i < flying.size(); ++i) {
        fan.push_back(&flying[i].summary());
    }
    std::vector<const demo::FlightSummary*> everyFlight = flights;
    everyFlight.insert(everyFlight.end(), fan.begin(), fan.end());

    printSummary(flights);
    if (shot.gravity < 0 && noDrag.landed) {
        const double angle = shot.angleDegrees * hostsupport::kPi / 180.0;
        std::printf("closed form without drag: range %.3f m, time of flight %.3f s\n",
                    shot.speed * shot.speed * std::sin(2 * angle) / -shot.gravity,
                    2 * shot.speed * std::sin(angle) / -shot.gravity);
    }
    printAgreement(drag, single);
    if (!fan.empty()) {
        printFanSummary(fan);
    }
    std::printf("machine epsilon: float %.8g (2^%d), double %.16g (2^%d)\n", api.calcEpsilon(),
                std::ilogb(api.calcEpsilon()), api.calcEpsilonDouble(),
                std::ilogb(api.calcEpsilonDouble()));

    const bool csv = demo::writeFlightCsv(options.csvPath, everyFlight);
    std::string fanLegend;
    if (!fan.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "fan of %zu, %g to %g deg", fan.size(),
                      fanAngle(1, options.fanShots), fanAngle(options.fanShots, options.fanShots));
        fanLegend = text;
    }
    const bool svg = demo::writeTrajectorySvg(options.svgPath, shotText, flights, fan, fanLegend);
    std::printf("\n%s %s, %s %s\n", csv ? "frames written to" : "could not write",
                options.csvPath.c_str(), svg ? "picture written to" : "could not write",
                options.svgPath.c_str());
    // A flight the solver stopped is a failure of the run, not a result.
    for (const auto* f : everyFlight) {
        if (f->stoppingFlag != 0) {
            return 1;
        }
    }
    return csv && svg ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    const std::string error = parseOptions(argc, argv, options, help);
    if (help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "skelvane-demo: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    // Within the bound a machine may still have less memory than the frames take.
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr,
                     "skelvane-demo: out of memory for the frames: fewer shots in the fan or "
                     "fewer frames per second need less\n");
        return 1;
    }
}
