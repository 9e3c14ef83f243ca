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
// The candidates are tried in order and the first within [0, interval_length]
// (both ends included) is taken; the linear form (c3 = 0 in the quadratic) and
// a cubic with one real root have one candidate each. For a cubic with three
// real roots and Q exactly 0 (roots placed symmetrically about -s) the
// candidates are tried in ascending order, so that the earliest instant in the
// interval is taken.
//
// When no candidate lies inside, the nearest to the interval is taken (the
// earlier tried on a tie): one at most interval_length before the start is
// returned as it is (the event happened just before the interval); one
// farther before is clamped to 0, one beyond the end to interval_length. A
// negative interval_length gives 0.
//
// A square-root argument below zero (the discriminant of the quadratic, R^6 -
// Q*Q of the three-root form) can only come from rounding near a double root
// and is taken as 0. Degenerate coefficients end the run: c2 = c3 = 0 through
// the divide-by-0 or invalid trap.
void root_in_interval(const std::int32_t& degree, std::span<const float> coefficients,
                      const float& interval_length, float& root);

}  // namespace calc
