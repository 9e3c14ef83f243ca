// Mathematical functions of the runs.
//
// Each function classifies its argument first and reports DOMAIN, SING,
// OVERFLOW and TLOSS through math_error_stop; UNDERFLOW gives 0 and PLOSS the
// computed value, both silently. Results are extended precision; the caller
// rounds them when it stores them.
#pragma once

#include "records/ext.hpp"

namespace calc {

ext m_sqrt(ext x);              // "sqrt": DOMAIN for x < 0; sqrt(-0) = 0
ext m_log(ext x);               // "log": DOMAIN for x < 0, SING for x = 0
ext m_exp(ext x);               // "exp": OVERFLOW from x*log2(e) >= 32767.5
ext m_sin(ext x);               // "sin": TLOSS for |x| > 2^31
ext m_cos(ext x);               // "cos": TLOSS for |x| > 2^31
ext m_atan(ext x);              // "atan": no error
ext m_atan2(ext y, ext x);      // "atan2": DOMAIN for y = x = 0
ext m_pow(ext x, ext y);        // "** ": real power

// Complex numbers in extended precision (parts of one assignment).
struct xcomplex {
  ext re;
  ext im;
};

// A stored complex number: a pair of single-precision reals.
struct scomplex {
  float re;
  float im;
};

inline xcomplex widen(scomplex z) { return {z.re, z.im}; }
inline scomplex to_single(xcomplex z) { return {to_single(z.re), to_single(z.im)}; }
inline xcomplex conj(xcomplex z) { return {z.re, -z.im}; }

// (a + bi)(c + di) = (ac - bd) + (ad + bc)i
inline xcomplex mul(xcomplex x, xcomplex y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}
// Textbook quotient without scaling: (c + di)/(a + bi) =
// ((ca + db) + (da - cb)i) / (a^2 + b^2).
inline xcomplex div(xcomplex num, xcomplex den) {
  ext q = den.re * den.re + den.im * den.im;
  return {(num.re * den.re + num.im * den.im) / q, (num.im * den.re - num.re * den.im) / q};
}
inline xcomplex add(xcomplex x, xcomplex y) { return {x.re + y.re, x.im + y.im}; }
inline xcomplex sub(xcomplex x, xcomplex y) { return {x.re - y.re, x.im - y.im}; }
inline xcomplex scale(xcomplex z, ext x) { return {z.re * x, z.im * x}; }
inline xcomplex divide_by(xcomplex z, ext x) { return {z.re / x, z.im / x}; }

ext m_cabs(xcomplex z);         // "cabs"
xcomplex m_csin(xcomplex z);    // "csin": TLOSS for |re| > 2^31, OVERFLOW for |im|*log2(e) >= 32767.5
xcomplex m_ccos(xcomplex z);    // "ccos": as csin
xcomplex m_csqrt(xcomplex z);   // "csqrt": principal root; csqrt(0) = 0

// ccos and csin of the same argument at once: the same results as the two
// calls, classified once and reported under the name "ccos" (the cosine is
// the one formed first where both are needed).
void m_csincos(xcomplex z, xcomplex& sine, xcomplex& cosine);

}  // namespace calc
