#include "records/number_fields.hpp"

#include <fenv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "records/ext.hpp"

namespace calc {

namespace {


int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that the extended format holds exactly.
constexpr int kExactPowers = 27;
struct ExactPowers {
  ext value[kExactPowers + 1];
};
constexpr ExactPowers make_exact_powers() {
  ExactPowers powers{};
  ext p = 1;
  for (int k = 0; k <= kExactPowers; ++k) {
    powers.value[k] = p;
    p *= 10;
  }
  return powers;
}
constexpr ExactPowers kPowersOfTen = make_exact_powers();

// mantissa * 10^exponent, formed in extended precision and rounded to double.
double scale_decimal(std::uint64_t mantissa, long exponent) {
  if (exponent >= -kExactPowers && exponent <= kExactPowers) {
    ext m = static_cast<ext>(mantissa);
    ext x = exponent >= 0 ? m * kPowersOfTen.value[exponent] : m / kPowersOfTen.value[-exponent];
    return static_cast<double>(x);  // below 10^46: the store cannot overflow
  }
  // Far out of the single-precision range either way: exact decimal
  // conversion, with the traps held since it may overflow or underflow.
  char text[48];
  char* end = std::to_chars(text, text + 24, mantissa).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text - 1, exponent).ptr;
  *end = '\0';
  fenv_t held;
  feholdexcept(&held);
  double value = std::strtod(text, nullptr);
  if (std::isinf(value)) value = HUGE_VAL;
  fesetenv(&held);
  return value;
}

}  // namespace

bool parse_integer_field(std::string_view text, std::int32_t& result, RunErrorCode& failure) {
  auto fail = [&failure](RunErrorCode code) {
    failure = code;
    return false;
  };
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  while (i < text.size() && is_decimal_digit(text[i])) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i++] - '0');
    if (magnitude >= (1ULL << 31)) return fail(RunErrorCode::F6100);
  }
  std::uint32_t bits;
  if (i < text.size() && text[i] == '#') {
    ++i;
    std::uint64_t radix = magnitude == 0 ? 16 : magnitude;
    if (radix < 2 || radix > 36) return fail(RunErrorCode::F6303);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
      if (text[i] == '#') return fail(RunErrorCode::F6302);
      int digit = digit_value(text[i]);
      if (static_cast<std::uint64_t>(digit) >= radix) return fail(RunErrorCode::F6101);
      value = value * radix + static_cast<std::uint64_t>(digit);
      if (value > 0xFFFFFFFFULL) return fail(RunErrorCode::F6100);
    }
    bits = static_cast<std::uint32_t>(value);
  } else {
    if (i < text.size()) return fail(RunErrorCode::F6101);
    bits = static_cast<std::uint32_t>(magnitude);
  }
  if (negative) bits = 0U - bits;
  result = static_cast<std::int32_t>(bits);
  return true;
}

bool parse_real_field(std::string_view text, int d, float& result, RunErrorCode& failure) {
  auto fail = [&failure](RunErrorCode code) {
    failure = code;
    return false;
  };
  constexpr std::size_t kMaxLength = 100;
  constexpr int kKeptDigits = 18;
  if (text.size() > kMaxLength) return fail(RunErrorCode::F6103);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // Mantissa: value = mantissa * 10^scale.
  std::uint64_t mantissa = 0;
  long scale = 0;
  bool point = false;
  bool any_digit = false;
  if (text.size() <= kKeptDigits) {
    // Too short to hold more significant digits than are kept: every digit counts.
    for (; i < text.size(); ++i) {
      unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
      if (digit < 10) {
        mantissa = mantissa * 10 + digit;
        scale -= point ? 1 : 0;
        any_digit = true;
      } else if (text[i] == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
  } else {
    int kept = 0;
    for (; i < text.size() && is_decimal_digit(text[i]); ++i) {  // before the point
      any_digit = true;
      int digit = text[i] - '0';
      if (mantissa == 0 && digit == 0) continue;  // leading zeros do not count
      if (kept < kKeptDigits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
        ++kept;
      } else {
        ++scale;  // a dropped digit still counts for the position of the point
      }
    }
    if (i < text.size() && text[i] == '.') {
      point = true;
      for (++i; i < text.size() && is_decimal_digit(text[i]); ++i) {  // after the point
        any_digit = true;
        int digit = text[i] - '0';
        if (mantissa == 0 && digit == 0) {
          --scale;  // a leading zero only moves the point
        } else if (kept < kKeptDigits) {
          mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
          ++kept;
          --scale;
        }
      }
    }
  }
  if (i < text.size() && text[i] == '.') return fail(any_digit ? RunErrorCode::F6103 : RunErrorCode::F6102);

  // Exponent: a letter E or D with an optional sign, or a sign alone, then digits.
  long exponent = 0;
  if (i < text.size()) {
    char c = text[i];
    bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (!letter && c != '+' && c != '-') return fail(RunErrorCode::F6103);
    if (letter) ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (i >= text.size() || !is_decimal_digit(text[i])) return fail(RunErrorCode::F6103);
    for (; i < text.size() && is_decimal_digit(text[i]); ++i) {
      if (exponent < 1000000000L) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i < text.size()) return fail(RunErrorCode::F6103);
    if (exponent_negative) exponent = -exponent;
  }

  result = 0.0f;
  if (mantissa == 0) return true;  // no significant digit: +0
  long total = scale + exponent - (point ? 0 : d);
  double value = scale_decimal(mantissa, total);
  if (value > 3.4028234663852886e38) return fail(RunErrorCode::F6104);
  float single = static_cast<float>(value);
  result = negative ? -single : single;
  return true;
}

namespace {

// The decimal digits of a value: value = 0.d1 d2 ... x 10^exponent. Only the
// first eight digits ever decide (at most seven are kept, the eighth rounds),
// so eight exact (truncated) digits d1..d8 are formed as one integer; every
// later digit reads as 0.
struct DigitString {
  std::uint64_t eight;  // d1..d8, 0 for zero
  int exponent;
  bool negative;
};

__extension__ typedef unsigned __int128 u128;

constexpr int kExactDigits = 8;
constexpr std::uint64_t kLowest = 10000000;   // 10^7
constexpr std::uint64_t kBeyond = 100000000;  // 10^8

struct IntegerPowers {
  u128 value[32];
};
constexpr IntegerPowers make_integer_powers() {
  IntegerPowers powers{};
  u128 p = 1;
  for (auto& power : powers.value) {
    power = p;
    p *= 10;
  }
  return powers;
}
constexpr IntegerPowers kIntegerPowers = make_integer_powers();

std::uint64_t power_of_ten(int k) { return static_cast<std::uint64_t>(kIntegerPowers.value[k]); }

// x / 10^k for 0 <= k <= 8, by constant divisors.
inline std::uint64_t divide_by_power(std::uint64_t x, int k) {
  switch (k) {
    case 0: return x;
    case 1: return x / 10;
    case 2: return x / 100;
    case 3: return x / 1000;
    case 4: return x / 10000;
    case 5: return x / 100000;
    case 6: return x / 1000000;
    case 7: return x / 10000000;
    default: return x / 100000000;
  }
}

// floor(m * 2^q * 10^s), exact, for -31 <= s <= 27.
std::uint64_t scaled_digits(std::uint32_t m, int q, int s) {
  const u128* powers = kIntegerPowers.value;
  if (s >= 0 && s <= 11 && q < 0) {  // m * 10^s < 2^61: plain 64-bit arithmetic
    std::uint64_t n = m * static_cast<std::uint64_t>(powers[s]);
    return -q >= 64 ? 0 : n >> -q;
  }
  if (s >= 0) {
    u128 n = static_cast<u128>(m) * powers[s];
    if (q >= 0) return static_cast<std::uint64_t>(n << q);
    return -q >= 128 ? 0 : static_cast<std::uint64_t>(n >> -q);
  }
  u128 n = static_cast<u128>(m) << q;
  if (n <= UINT64_MAX && -s <= 8) return divide_by_power(static_cast<std::uint64_t>(n), -s);
  return static_cast<std::uint64_t>(n / powers[-s]);
}

// The value widened to double, expanded exactly and cut after eight digits.
DigitString expand(float value) {
  DigitString s{};
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  s.negative = (bits >> 31) != 0;
  int biased = static_cast<int>(bits >> 23 & 0xFF);
  std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0 && fraction == 0) {  // zero of either sign: digit 0, exponent 0, no sign
    s.negative = false;
    return s;
  }
  if (biased != 0) {
    std::uint32_t m = fraction | 0x800000;  // value = m * 2^q
    int q = biased - 150;
    int b = biased - 127;            // 2^b <= value < 2^(b+1)
    int e = ((b * 1233) >> 12) + 1;  // about floor(b * log10(2)) + 1
    for (;;) {
      int shift = kExactDigits - e;
      if (shift > 27) break;  // tiny values: below
      std::uint64_t eight = scaled_digits(m, q, shift);
      if (eight >= kBeyond) {
        ++e;
      } else if (eight < kLowest) {
        --e;
      } else {
        s.eight = eight;
        s.exponent = e;
        return s;
      }
    }
  }
  // Values below about 10^-19: the exact expansion of the widened value.
  char text[160];
  double x = std::fabs(static_cast<double>(value));
  auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 120).ptr;
  std::uint64_t eight = static_cast<std::uint64_t>(text[0] - '0');
  for (int k = 2; k <= kExactDigits; ++k) eight = eight * 10 + static_cast<std::uint64_t>(text[k] - '0');
  const char* e = std::find(text, end, 'e') + 1;
  int decimal_exponent = 0;
  std::from_chars(*e == '+' ? e + 1 : e, end, decimal_exponent);
  s.eight = eight;
  s.exponent = decimal_exponent + 1;
  return s;
}

// The digit string rounded to `count` (0..7) digits, half away from zero:
// digit k of the result, k = 0, 1, ..., is digits[k], '0' beyond the kept ones.
struct KeptDigits {
  unsigned char digits[kExactDigits];
  bool nonzero;
};

inline void round_digits(DigitString& s, int count, KeptDigits& result) {
  std::uint64_t kept, next;
  if (count == 5) {  // E12.5, the common case
    kept = s.eight / 1000;
    next = s.eight / 100 % 10;
  } else {
    kept = divide_by_power(s.eight, kExactDigits - count);
    next = divide_by_power(s.eight, kExactDigits - 1 - count) % 10;
  }
  if (next >= 5) {
    ++kept;
    if (kept == power_of_ten(count)) {  // carry out of the first digit
      ++s.exponent;
      if (count == 0) count = 1;
      kept = power_of_ten(count - 1);
    }
  }
  result.nonzero = kept != 0;
  std::memcpy(result.digits, "00000000", kExactDigits);
  for (int k = count - 1; k >= 0; --k) {
    result.digits[k] = static_cast<unsigned char>('0' + kept % 10);
    kept /= 10;
  }
}

char digit_at(const KeptDigits& kept, int k) { return k < kExactDigits ? static_cast<char>(kept.digits[k]) : '0'; }

// Writes a text of n characters right-justified in w columns; the caller
// then fills positions from the returned start.
char* justify(char* out, int w, int n) {
  int pad = w - n;
  if (pad <= 2) {  // short pads (the usual case) without a library call
    if (pad > 0) out[0] = ' ';
    if (pad > 1) out[1] = ' ';
  } else {
    std::memset(out, ' ', static_cast<std::size_t>(pad));
  }
  return out + pad;
}

}  // namespace

void format_real_field(float value, char code, int w, int d, char* out) {
  DigitString s = expand(value);
  KeptDigits kept;
  char* p;
  if (code == 'F') {
    if (s.exponent < -d) {
      int n = d + 1 + (d == 0 ? 1 : 0);
      if (n > w) goto too_wide;
      p = justify(out, w, n);
      if (d == 0) *p++ = '0';
      *p++ = '.';
      for (int k = 0; k < d; ++k) *p++ = '0';
      return;
    }
    int places = s.exponent + d;
    round_digits(s, places < 7 ? places : 7, kept);
    int e = s.exponent;
    bool minus = s.negative && kept.nonzero;
    int n = (minus ? 1 : 0) + (e > 0 ? e : 0) + (e == 0 && d == 0 ? 1 : 0) + 1 + d;
    if (n > w) goto too_wide;
    p = justify(out, w, n);
    if (minus) *p++ = '-';
    for (int k = 0; k < e; ++k) *p++ = digit_at(kept, k);
    if (e == 0 && d == 0) *p++ = '0';
    *p++ = '.';
    if (e < 0) {
      for (int k = 0; k < -e; ++k) *p++ = '0';
      for (int k = 0; k < d + e; ++k) *p++ = digit_at(kept, k);
    } else {
      for (int k = 0; k < d; ++k) *p++ = digit_at(kept, e + k);
    }
    return;
  }
  if (d == 5) {  // E12.5, the one exponent field the programs write
    std::uint64_t digits = s.eight / 1000;
    if (s.eight / 100 % 10 >= 5 && ++digits == 100000) {
      digits = 10000;
      ++s.exponent;
    }
    int e = s.exponent;
    int magnitude = e < 0 ? -e : e;
    int n = (s.negative ? 1 : 0) + 10 + (magnitude >= 100 ? 1 : 0);
    if (n > w) goto too_wide;
    p = justify(out, w, n);
    if (s.negative) *p++ = '-';
    p[0] = '.';
    p[1] = static_cast<char>('0' + digits / 10000);
    p[2] = static_cast<char>('0' + digits / 1000 % 10);
    p[3] = static_cast<char>('0' + digits / 100 % 10);
    p[4] = static_cast<char>('0' + digits / 10 % 10);
    p[5] = static_cast<char>('0' + digits % 10);
    p[6] = 'E';
    p[7] = e < 0 ? '-' : '+';
    p += 8;
    if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
    p[0] = static_cast<char>('0' + magnitude / 10 % 10);
    p[1] = static_cast<char>('0' + magnitude % 10);
    return;
  }
  {
    round_digits(s, d < 7 ? d : 7, kept);
    int e = s.exponent;
    int magnitude = e < 0 ? -e : e;
    int n = (s.negative ? 1 : 0) + 1 + d + 2 + (magnitude >= 100 ? 3 : 2);
    if (n > w) goto too_wide;
    p = justify(out, w, n);
    if (s.negative) *p++ = '-';
    *p++ = '.';
    for (int k = 0; k < d; ++k) *p++ = digit_at(kept, k);
    *p++ = 'E';
    *p++ = e < 0 ? '-' : '+';
    if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
    *p++ = static_cast<char>('0' + magnitude / 10 % 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return;
  }
too_wide:
  for (int k = 0; k < w; ++k) out[k] = '*';
}

}  // namespace calc
