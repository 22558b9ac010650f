// A float's bit pattern, for output and comparisons that must hold to the bit: two floats with
// the same pattern are the same value, NaNs and the sign of zero included.
#ifndef HOST_FLOAT_BITS_H
#define HOST_FLOAT_BITS_H

#include <cstdint>
#include <cstring>

namespace hostsupport {

inline uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

}  // namespace hostsupport

#endif
