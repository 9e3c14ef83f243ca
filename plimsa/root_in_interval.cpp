#include "plimsa/root_in_interval.hpp"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "records/ext.hpp"
#include "records/math_functions.hpp"
#include "records/run_frame.hpp"

namespace calc {

namespace {

// The power that takes a cube root: the double nearest to one third.
constexpr double kOneThird = 0.3333333333333333;
// 1.0472 as a single-precision value, held as a double (close to pi/3).
constexpr double kSixtyDegrees = 1.0471999645233154296875;
static_assert(kSixtyDegrees == static_cast<double>(1.0472f));

// c(k) of the polynomial, k from 1, checked against degree + 1 values.
class Coefficients {
 public:
  Coefficients(std::int32_t degree, std::span<const float> values)
      : bound_(std::int64_t{degree} + 1), values_(values) {}
  float operator()(int k) const {
    check_index(k, 1, bound_);
    return values_[static_cast<std::size_t>(k - 1)];
  }

 private:
  std::int64_t bound_;
  std::span<const float> values_;
};

bool within(float x, float interval_length) { return 0 <= x && x <= interval_length; }

ext sign_of(ext z) { return z > 0 ? 1.0L : (z < 0 ? -1.0L : 0.0L); }

// How far x lies outside [0, interval_length]: -x below the start, the excess
// above the end.
ext distance_outside(float x, float interval_length) { return x < 0 ? -ext(x) : ext(x) - interval_length; }

// The value returned when no candidate lies in the interval, from the
// candidates in their order of testing: the nearest to the interval, the
// earlier on a tie. An event up to one interval length before the start
// happened just before it and is kept; anything farther is clamped to the
// nearer end (to 0 for a negative interval length).
float settled(std::initializer_list<float> candidates, float interval_length) {
  if (interval_length < 0) return 0;
  float nearest = *candidates.begin();
  for (const float x : candidates) {
    if (distance_outside(x, interval_length) < distance_outside(nearest, interval_length)) nearest = x;
  }
  if (nearest < 0) return -ext(interval_length) <= nearest ? nearest : 0;
  return interval_length;
}

// The first candidate in [0, interval_length], in their order of testing,
// else the settled nearest one.
float first_within(std::initializer_list<float> candidates, float interval_length) {
  for (const float x : candidates) {
    if (within(x, interval_length)) return x;
  }
  return settled(candidates, interval_length);
}

// A square root whose argument can come out below zero by rounding only: such
// an argument is taken as 0, a double root.
ext root_of_rounded(ext x) { return m_sqrt(x < 0 ? 0.0L : x); }

// Root of c1 + c2*t + c3*t^2.
float quadratic_root(const Coefficients& c, float interval_length) {
  if (c(3) == 0) return first_within({to_single(-(ext(c(1)) / c(2)))}, interval_length);
  const float d = to_single(root_of_rounded(ext(c(2)) * c(2) - ext(c(3)) * c(1) * 4) / 2 / c(3));
  const float h = to_single(-(ext(c(2)) / 2 / c(3)));
  const float x1 = to_single(ext(h) + d);
  const float x2 = to_single(ext(h) - d);
  return first_within({x1, x2}, interval_length);
}

// Root of c1 + c2*t + c3*t^2 + c4*t^3, c4 != 0: Cardano's formula for one
// real root, the trigonometric form for three.
float cubic_root(const Coefficients& c, float interval_length) {
  const float s = to_single(ext(c(3)) / 3 / c(4));
  const double q = to_double(m_pow(ext(c(3)) / c(4), 3.0L) / 27 - ext(c(3)) * c(2) / 6 / c(4) / c(4) +
                             ext(c(1)) / c(4) / 2);
  const double p = to_double((ext(c(4)) * c(2) * 3 - ext(c(3)) * c(3)) / 9 / c(4) / c(4));
  const double delta = to_double(ext(p) * p * p + ext(q) * q);
  if (delta > 0) {
    const double w = to_double(m_sqrt(delta));
    const ext u = -ext(q) + w;
    const ext v = -ext(q) - w;
    return first_within({to_single(sign_of(u) * m_pow(std::fabs(u), kOneThird) +
                                   sign_of(v) * m_pow(std::fabs(v), kOneThird) - s)},
                        interval_length);
  }
  // Three real roots, or a multiple one. For q = 0 the arc tangent is taken at
  // its limit, pi/2, and r positive.
  double r = 0;
  double phi = 0;
  if (q != 0) {
    r = to_double(ext(q) / std::fabs(ext(q)) * m_sqrt(std::fabs(ext(p))));
    phi = to_double(m_atan(root_of_rounded(m_pow(r, 6.0L) - ext(q) * q) / std::fabs(ext(q))));
  } else {
    r = to_double(m_sqrt(std::fabs(ext(p))));
    phi = std::numbers::pi / 2;
  }
  const ext a = ext(phi) / 3;
  const float x1 = to_single(-(m_cos(a) * r * 2) - s);
  const float x2 = to_single(m_cos(ext(kSixtyDegrees) - a) * r * 2 - s);
  const float x3 = to_single(m_cos(ext(kSixtyDegrees) + a) * r * 2 - s);
  if (q == 0) return first_within({x1, x3, x2}, interval_length);  // x1 < x3 < x2: earliest first
  return first_within({x1, x2, x3}, interval_length);
}

}  // namespace

void root_in_interval(const std::int32_t& degree, std::span<const float> coefficients,
                      const float& interval_length, float& root) {
  const Coefficients c(degree, coefficients);
  if (degree == 2 || c(4) == 0) {
    root = quadratic_root(c, interval_length);
  } else {
    root = cubic_root(c, interval_length);
  }
}

}  // namespace calc
