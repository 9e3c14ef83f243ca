// Closed-form real root of a quadratic or cubic polynomial, preferring one
// that lies in [0, interval_length].
#pragma once

#include <cstdint>
#include <span>

namespace calc {

// Sets `root` to a real root of c1 + c2*t + c3*t^2 (degree 2) or
// c1 + c2*t + c3*t^2 + c4*t^3 (any other degree), coefficients[0] being c1.
//
// The coefficients count as degree + 1 values: every access is checked against
// that bound (F6096), so a degree of 1 or less reaches c4 outside them. The
// span must hold min(degree + 1, 4) values at least.
//
// Linear (c3 = 0 in the quadratic) and one-real-root cubic results are
// returned without an interval test. Otherwise the candidates are tried in
// order and the first within [0, interval_length] (both ends included) is
// taken, else the last candidate. For a cubic with three real roots and Q
// exactly 0 (roots placed symmetrically about -s) the candidates are tried in
// ascending order, so that the earliest instant in the interval is taken.
//
// Degenerate coefficients end the run: a quadratic without real roots through
// the "sqrt" DOMAIN report, c2 = c3 = 0 through the divide-by-0 or invalid
// trap.
void root_in_interval(const std::int32_t& degree, std::span<const float> coefficients,
                      const float& interval_length, float& root);

}  // namespace calc
