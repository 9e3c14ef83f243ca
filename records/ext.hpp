// Extended-precision arithmetic helpers.
//
// Every formula is evaluated as one long double expression and rounded once
// when it is stored. Stores go through to_single/to_double, which wait for the
// x87 unit right after the store, so that an overflowing store traps at the
// store itself and not at some later floating-point instruction.
#pragma once

#include <cfloat>

namespace calc {

using ext = long double;
static_assert(LDBL_MANT_DIG == 64, "long double must be the 64-bit-significand extended format");

// Round an extended value once to single precision.
inline float to_single(ext x) {
  float r = static_cast<float>(x);
  __asm__ volatile("fwait" : "+m"(r));
  return r;
}

// Round an extended value once to double precision.
inline double to_double(ext x) {
  double r = static_cast<double>(x);
  __asm__ volatile("fwait" : "+m"(r));
  return r;
}

// Round an extended value once straight into its single-precision place (a
// member, a table cell), waiting for the x87 unit right after the store: an
// overflowing store traps there and leaves the place unwritten. The next
// formula loads the value from that place, so it takes no detour through a
// temporary and an SSE register.
inline void store_single(float& place, ext x) {
  __asm__ volatile("fstps %0\n\tfwait" : "=m"(place) : "t"(x) : "st");
}

// The same into a double-precision place.
inline void store_double(double& place, ext x) {
  __asm__ volatile("fstpl %0\n\tfwait" : "=m"(place) : "t"(x) : "st");
}

}  // namespace calc
