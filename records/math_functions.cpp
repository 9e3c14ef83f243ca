/*
 * Evaluates the real and complex elementary functions in extended precision, testing each argument
 * before the library call so that a bad one ends in math_error_stop under the function's own name.
 * The code after such a call has no guard and counts on it not returning. The complex sine and
 * cosine share one classification; results too small to serve become 0 without a report.
 */
#include "records/math_functions.hpp"

#include <cmath>

#include "records/run_frame.hpp"

namespace calc {

namespace {

constexpr ext kLog2E = 1.44269504088896340735992468100189214L;
// Beyond this magnitude of x*log2(e) (or y*log2|x|) a result leaves the range
// the functions serve.
constexpr ext kExponentLimit = 32767.5L;
// Beyond this magnitude of a sine or cosine argument no significant digit is left.
constexpr ext kTotalLossLimit = 2147483648.0L;

// Tests the magnitude, since cosh and sinh both grow like e^|im|/2 for either sign.
bool exceeds_exponent_limit(ext imaginary_part) { return std::fabs(imaginary_part) * kLog2E >= kExponentLimit; }

void classify_complex_trig(xcomplex z, std::string_view name) {
  // Tested first, so an argument beyond both limits is reported as TLOSS.
  if (std::fabs(z.re) > kTotalLossLimit) math_error_stop(name, MathErrorType::TLOSS);
  if (exceeds_exponent_limit(z.im)) math_error_stop(name, MathErrorType::OVERFLOW);
}

}  // namespace

ext m_sqrt(ext x) {
  if (x < 0) math_error_stop("sqrt", MathErrorType::DOMAIN);
  // Drops the sign of -0, which sqrtl would keep.
  if (x == 0) return 0.0L;
  return sqrtl(x);
}

ext m_log(ext x) {
  if (x < 0) math_error_stop("log", MathErrorType::DOMAIN);
  if (x == 0) math_error_stop("log", MathErrorType::SING);
  return logl(x);
}

ext m_exp(ext x) {
  ext binary_exponent = x * kLog2E;
  // For example, x = 22713 gives about 32767.9 and stops, while 22712 gives about 32766.5 and is
  // computed.
  if (binary_exponent >= kExponentLimit) math_error_stop("exp", MathErrorType::OVERFLOW);
  if (binary_exponent <= -kExponentLimit) return 0.0L;
  return expl(x);
}

ext m_sin(ext x) {
  if (std::fabs(x) > kTotalLossLimit) math_error_stop("sin", MathErrorType::TLOSS);
  return sinl(x);
}

ext m_cos(ext x) {
  if (std::fabs(x) > kTotalLossLimit) math_error_stop("cos", MathErrorType::TLOSS);
  return cosl(x);
}

ext m_atan(ext x) { return atanl(x); }

ext m_atan2(ext y, ext x) {
  // Matches zeros of either sign, for which atan2l would return a multiple of pi.
  if (y == 0 && x == 0) math_error_stop("atan2", MathErrorType::DOMAIN);
  return atan2l(y, x);
}

ext m_pow(ext x, ext y) {
  static constexpr std::string_view kName = "** ";
  // Must precede the zero-base test: 0 ** 0 gives 1.
  if (y == 0) return 1.0L;
  if (x == 0) {
    if (y < 0) math_error_stop(kName, MathErrorType::SING);
    return 0.0L;
  }
  bool whole = y == truncl(y);
  if (x < 0 && !whole) math_error_stop(kName, MathErrorType::DOMAIN);
  // The magnitude keeps the logarithm defined for a negative base; 2 ** 40000 gives 40000 and
  // stops.
  ext binary_exponent = y * log2l(std::fabs(x));
  if (binary_exponent >= kExponentLimit) math_error_stop(kName, MathErrorType::OVERFLOW);
  if (binary_exponent <= -kExponentLimit) return 0.0L;
  return powl(x, y);  // a negative base with a whole exponent keeps the sign of its parity
}

ext m_cabs(xcomplex z) { return hypotl(z.re, z.im); }

xcomplex m_csin(xcomplex z) {
  classify_complex_trig(z, "csin");
  return {sinl(z.re) * coshl(z.im), cosl(z.re) * sinhl(z.im)};
}

xcomplex m_ccos(xcomplex z) {
  classify_complex_trig(z, "ccos");
  return {cosl(z.re) * coshl(z.im), -(sinl(z.re) * sinhl(z.im))};
}

void m_csincos(xcomplex z, xcomplex& sine, xcomplex& cosine) {
  classify_complex_trig(z, "ccos");
  ext s = sinl(z.re);
  ext c = cosl(z.re);
  ext ch = coshl(z.im);
  ext sh = sinhl(z.im);
  cosine = {c * ch, -(s * sh)};
  sine = {s * ch, c * sh};
}

xcomplex m_csqrt(xcomplex z) {
  if (z.re == 0 && z.im == 0) return {0.0L, 0.0L};
  ext modulus = hypotl(z.re, z.im);
  // Each branch adds two non-negative terms, so nothing cancels and t stays above zero as a
  // divisor.
  if (z.re >= 0) {
    ext t = sqrtl((modulus + z.re) / 2);
    return {t, z.im / (2 * t)};
  }
  // For -3+4i the modulus is 5 and t = 2, giving 1+2i.
  ext t = sqrtl((modulus - z.re) / 2);
  return {std::fabs(z.im) / (2 * t), std::signbit(z.im) ? -t : t};
}

}  // namespace calc
