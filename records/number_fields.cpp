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

template <typename T>
FieldValue<T> failure(RunErrorCode code) {
  FieldValue<T> result;
  result.ok = false;
  result.code = code;
  return result;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that the extended format holds exactly.
constexpr int kExactPowers = 27;
const ext* exact_powers_of_ten() {
  static ext powers[kExactPowers + 1] = {};
  if (powers[0] == 0) {
    ext p = 1;
    for (int k = 0; k <= kExactPowers; ++k) {
      powers[k] = p;
      p *= 10;
    }
  }
  return powers;
}

// mantissa * 10^exponent, formed in extended precision and rounded to double.
double scale_decimal(std::uint64_t mantissa, long exponent) {
  if (exponent >= -kExactPowers && exponent <= kExactPowers) {
    const ext* powers = exact_powers_of_ten();
    ext m = static_cast<ext>(mantissa);
    ext x = exponent >= 0 ? m * powers[exponent] : m / powers[-exponent];
    return to_double(x);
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

FieldValue<std::int32_t> parse_integer_field(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  while (i < text.size() && is_decimal_digit(text[i])) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i++] - '0');
    if (magnitude >= (1ULL << 31)) return failure<std::int32_t>(RunErrorCode::F6100);
  }
  std::uint32_t bits;
  if (i < text.size() && text[i] == '#') {
    ++i;
    std::uint64_t radix = magnitude == 0 ? 16 : magnitude;
    if (radix < 2 || radix > 36) return failure<std::int32_t>(RunErrorCode::F6303);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
      if (text[i] == '#') return failure<std::int32_t>(RunErrorCode::F6302);
      int digit = digit_value(text[i]);
      if (static_cast<std::uint64_t>(digit) >= radix) return failure<std::int32_t>(RunErrorCode::F6101);
      value = value * radix + static_cast<std::uint64_t>(digit);
      if (value > 0xFFFFFFFFULL) return failure<std::int32_t>(RunErrorCode::F6100);
    }
    bits = static_cast<std::uint32_t>(value);
  } else {
    if (i < text.size()) return failure<std::int32_t>(RunErrorCode::F6101);
    bits = static_cast<std::uint32_t>(magnitude);
  }
  if (negative) bits = 0U - bits;
  FieldValue<std::int32_t> result;
  result.value = static_cast<std::int32_t>(bits);
  return result;
}

FieldValue<float> parse_real_field(std::string_view text, int d) {
  constexpr std::size_t kMaxLength = 100;
  constexpr int kKeptDigits = 18;
  if (text.size() > kMaxLength) return failure<float>(RunErrorCode::F6103);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // Mantissa: value = mantissa * 10^scale.
  std::uint64_t mantissa = 0;
  int kept = 0;
  long scale = 0;
  bool point = false;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      if (point) return failure<float>(any_digit ? RunErrorCode::F6103 : RunErrorCode::F6102);
      point = true;
      continue;
    }
    if (!is_decimal_digit(c)) break;
    any_digit = true;
    int digit = c - '0';
    if (mantissa == 0 && digit == 0) {
      if (point) --scale;  // a leading zero only moves the point
      continue;
    }
    if (kept < kKeptDigits) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
      ++kept;
      if (point) --scale;
    } else if (!point) {
      ++scale;  // a dropped digit before the point still counts for its position
    }
  }

  // Exponent: a letter E or D with an optional sign, or a sign alone, then digits.
  long exponent = 0;
  if (i < text.size()) {
    char c = text[i];
    bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (!letter && c != '+' && c != '-') return failure<float>(RunErrorCode::F6103);
    if (letter) ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (i >= text.size() || !is_decimal_digit(text[i])) return failure<float>(RunErrorCode::F6103);
    for (; i < text.size() && is_decimal_digit(text[i]); ++i) {
      if (exponent < 1000000000L) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i < text.size()) return failure<float>(RunErrorCode::F6103);
    if (exponent_negative) exponent = -exponent;
  }

  FieldValue<float> result;
  if (mantissa == 0) return result;  // no significant digit: +0
  long total = scale + exponent - (point ? 0 : d);
  double value = scale_decimal(mantissa, total);
  if (value > 3.4028234663852886e38) return failure<float>(RunErrorCode::F6104);
  float single = static_cast<float>(value);
  result.value = negative ? -single : single;
  return result;
}

namespace {

// The decimal digits of a value: value = 0.d1 d2 ... x 10^exponent.
struct DigitString {
  char digits[17];  // the first 17 significant digits, exact (truncated)
  int exponent;
  bool negative;
};

DigitString expand(float value) {
  DigitString s{};
  double x = value;
  if (x == 0) {
    std::memset(s.digits, '0', sizeof s.digits);
    s.exponent = 0;
    s.negative = false;
    return s;
  }
  s.negative = std::signbit(x);
  if (s.negative) x = -x;
  // 17 significant digits, rounded at the 17th; when that rounding may have
  // carried into the digits that decide, take the exact expansion instead.
  char text[160];
  auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 16).ptr;
  bool carried = true;
  for (int k = 9; k <= 17; ++k) carried = carried && text[k] == '0';
  if (carried) end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 120).ptr;
  s.digits[0] = text[0];
  std::memcpy(s.digits + 1, text + 2, 16);
  const char* e = std::find(text, end, 'e') + 1;
  int decimal_exponent = 0;
  std::from_chars(*e == '+' ? e + 1 : e, end, decimal_exponent);
  s.exponent = decimal_exponent + 1;
  return s;
}

// Rounds the digit string to `count` digits, half away from zero; digits
// behind the kept ones become 0. Returns false when no non-zero digit is left.
bool round_digits(DigitString& s, int count) {
  if (count < 17 && s.digits[count] >= '5') {
    int k = count - 1;
    while (k >= 0 && s.digits[k] == '9') s.digits[k--] = '0';
    if (k >= 0) {
      ++s.digits[k];
    } else {
      s.digits[0] = '1';
      for (int j = 1; j < 17; ++j) s.digits[j] = '0';
      ++s.exponent;
      count = 1;
    }
  }
  for (int k = count; k < 17; ++k) s.digits[k] = '0';
  for (int k = 0; k < count && k < 17; ++k) {
    if (s.digits[k] != '0') return true;
  }
  return false;
}

char digit_at(const DigitString& s, int k) { return k < 17 ? s.digits[k] : '0'; }

}  // namespace

void format_real_field(float value, char code, int w, int d, char* out) {
  char text[128];
  int n = 0;
  DigitString s = expand(value);
  if (code == 'F') {
    if (s.exponent < -d) {
      if (d == 0) text[n++] = '0';
      text[n++] = '.';
      for (int k = 0; k < d; ++k) text[n++] = '0';
    } else {
      int places = s.exponent + d;
      bool nonzero = round_digits(s, places < 7 ? places : 7);
      if (s.negative && nonzero) text[n++] = '-';
      int e = s.exponent;
      for (int k = 0; k < e; ++k) text[n++] = digit_at(s, k);
      if (e == 0 && d == 0) text[n++] = '0';
      text[n++] = '.';
      if (e < 0) {
        for (int k = 0; k < -e; ++k) text[n++] = '0';
        for (int k = 0; k < d + e; ++k) text[n++] = digit_at(s, k);
      } else {
        for (int k = 0; k < d; ++k) text[n++] = digit_at(s, e + k);
      }
    }
  } else {
    round_digits(s, d < 7 ? d : 7);
    if (s.negative) text[n++] = '-';
    text[n++] = '.';
    for (int k = 0; k < d; ++k) text[n++] = digit_at(s, k);
    text[n++] = 'E';
    int e = s.exponent;
    text[n++] = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e >= 100) text[n++] = static_cast<char>('0' + e / 100);
    text[n++] = static_cast<char>('0' + e / 10 % 10);
    text[n++] = static_cast<char>('0' + e % 10);
  }
  if (n > w) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(w - n));
  std::memcpy(out + (w - n), text, static_cast<std::size_t>(n));
}

}  // namespace calc
