/*
 * Writes flight frames as CSV: a header, then one row per frame of each flight in the given order.
 * Each flight name passes through csvField, so a name holding a comma, quote or line break stays
 * one field.
 */
#include "flight_csv.h"

#include <cstdio>

namespace demo {

// For example, a"b becomes "a""b", while "fan 15 deg" is returned as it is.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

bool writeFlightCsv(const std::string& path, const std::vector<const FlightSummary*>& flights) {
    // Binary mode: RFC 4180 ends every record with CR LF on every platform.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out, "flight,frame,t,x,vx,y,vy\r\n");
    for (const FlightSummary* f : flights) {
        const std::string name = csvField(f->name);
        // The frame number counts from 0, which is the launch frame.
        for (std::size_t i = 0; i < f->frames.size(); ++i) {
            const Frame& p = f->frames[i];
            std::fprintf(out, "%s,%zu,%.9g,%.9g,%.9g,%.9g,%.9g\r\n", name.c_str(), i, p.t, p.x,
                         p.vx, p.y, p.vy);
        }
    }
    // Closing flushes the buffered rows, so a write failure during that flush also returns false.
    return std::fclose(out) == 0;
}

}  // namespace demo
