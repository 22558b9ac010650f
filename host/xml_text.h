// Text placed inside an SVG (XML) document by the tools that draw pictures.
#ifndef HOST_XML_TEXT_H
#define HOST_XML_TEXT_H

#include <string>

namespace hostsupport {

// The text with &, <, > and " written as entities, safe in element text and attribute values.
std::string xmlEscaped(const std::string& text);

}  // namespace hostsupport

#endif
