// The demo's frames as CSV (RFC 4180): one row per frame of every flight, under a header.
#ifndef DEMO_FLIGHT_CSV_H
#define DEMO_FLIGHT_CSV_H

#include <string>
#include <vector>

#include "flight.h"

namespace demo {

// A field as RFC 4180 writes it: in double quotes, with each quote doubled, when it holds a
// comma, a quote or a line break; as it is otherwise.
std::string csvField(const std::string& text);

// Writes "flight,frame,t,x,vx,y,vy" and the frames; false if the file cannot be written.
bool writeFlightCsv(const std::string& path, const std::vector<const FlightSummary*>& flights);

}  // namespace demo

#endif
