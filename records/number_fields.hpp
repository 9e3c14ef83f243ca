// Conversion of one numeric field between text and number.
#pragma once

#include <cstdint>
#include <string_view>

#include "records/run_frame.hpp"

namespace calc {

// Result of a field conversion: the value, or the error code (ok false).
template <typename T>
struct FieldValue {
  T value{};
  bool ok = true;
  RunErrorCode code{};
};

// Integer field text (blanks already removed): sign, decimal digits, or the
// radix form digits#digits. Failures F6100, F6101, F6302, F6303. Returns false
// with the code in `failure` when the text is not an integer.
bool parse_integer_field(std::string_view text, std::int32_t& value, RunErrorCode& failure);

// Real field text (blanks already removed) with d implied decimals when the
// mantissa has no point. Failures F6102, F6103, F6104.
bool parse_real_field(std::string_view text, int d, float& value, RunErrorCode& failure);

inline FieldValue<std::int32_t> parse_integer_field(std::string_view text) {
  FieldValue<std::int32_t> result;
  result.ok = parse_integer_field(text, result.value, result.code);
  return result;
}
inline FieldValue<float> parse_real_field(std::string_view text, int d) {
  FieldValue<float> result;
  result.ok = parse_real_field(text, d, result.value, result.code);
  return result;
}

// Writes exactly w characters for value in the code 'F' (Fw.d) or 'E' (Ew.d)
// into out (which has room for w characters). w is at most 80.
void format_real_field(float value, char code, int w, int d, char* out);

}  // namespace calc
