/*
 * Checks the conversion between numbers and fixed-width field text in both directions: floats
 * written as F and E fields, and text read as a float or a 32-bit integer. A table row pairs one
 * input with its exact expected result, and the loops add the input to the failure message.
 * Accepted text must give ok and a value, refused text one particular error code.
 */
#include "records/number_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace calc {
namespace {

// The string takes exactly w characters, so padding counts in the comparison and no terminator is
// needed. The buffer limits w to 80.
std::string format(float value, char code, int w, int d) {
  char text[80];
  format_real_field(value, code, w, d, text);
  return std::string(text, static_cast<std::size_t>(w));
}

struct FormatCase {
  float value;
  char code;
  int w;
  int d;
  const char* text;
};

TEST(FormatRealField, WritesTheExactFieldText) {
  // At most seven significant digits are kept and zeros follow: 12345.6789f is stored as about
  // 12345.6787 but written 12345.6800. -99999.99 needs 11 characters and gives asterisks. A value
  // that rounds to zero loses its sign: -0.00004 gives .0000, -0.00006 gives -.0001.
  const FormatCase cases[] = {
      {1.0f, 'F', 10, 4, "    1.0000"},
      {0.5f, 'F', 10, 4, "     .5000"},
      {-0.5f, 'F', 10, 4, "    -.5000"},
      {-1.0f, 'F', 10, 4, "   -1.0000"},
      {3.14159265f, 'F', 10, 4, "    3.1416"},
      {12345.6789f, 'F', 10, 4, "12345.6800"},
      {123456.0f, 'F', 10, 4, "**********"},
      {9.99996f, 'F', 10, 4, "   10.0000"},
      {0.00004f, 'F', 10, 4, "     .0000"},
      {-0.00004f, 'F', 10, 4, "     .0000"},
      {-0.00006f, 'F', 10, 4, "    -.0001"},
      {-0.000001f, 'F', 10, 4, "     .0000"},
      {0.0f, 'F', 10, 4, "     .0000"},
      {-0.0f, 'F', 10, 4, "     .0000"},
      {-9999.999f, 'F', 10, 4, "-9999.9990"},
      {-99999.99f, 'F', 10, 4, "**********"},
      {1.0629f, 'F', 10, 4, "    1.0629"},
      {-0.1142f, 'F', 10, 4, "    -.1142"},
      {99999.99f, 'F', 10, 4, "99999.9900"},
      {123.456f, 'E', 12, 5, "  .12346E+03"},
      {0.0f, 'E', 12, 5, "  .00000E+00"},
      {-0.0f, 'E', 12, 5, "  .00000E+00"},
      {-0.001234567f, 'E', 12, 5, " -.12346E-02"},
      {9.999996f, 'E', 12, 5, "  .10000E+02"},
      {1.0f, 'E', 12, 5, "  .10000E+01"},
      {0.12345678f, 'E', 12, 5, "  .12346E+00"},
      {-3.4028235e38f, 'E', 12, 5, " -.34028E+39"},
      {1.0e-8f, 'E', 12, 5, "  .10000E-07"},
      {std::numeric_limits<float>::denorm_min(), 'E', 12, 5, "  .14013E-44"},
      {0.3f, 'F', 10, 0, "        0."},
      {0.5f, 'F', 10, 0, "        1."},
      {0.04f, 'F', 10, 0, "        0."},
      {2.5f, 'F', 10, 0, "        3."},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format(c.value, c.code, c.w, c.d), c.text) << c.value << " " << c.code << c.w << "." << c.d;
  }
}

TEST(FormatRealField, RoundsHalfAwayFromZeroOnTheExactValue) {
  // 0.125 and 0.375 are exact: the tie goes away from zero, not to even.
  EXPECT_EQ(format(0.125f, 'F', 6, 2), "   .13");
  // Rounding to even would also give .38, so only 0.125 tells the two rules apart; here a negative
  // tie must not move up to -.37.
  EXPECT_EQ(format(-0.375f, 'F', 6, 2), "  -.38");
  // A value whose 17-digit expansion rounds up into zeros: 0.99999994 keeps its nines.
  EXPECT_EQ(format(0.99999994f, 'E', 14, 7), "  .9999999E+00");
}

struct ParseCase {
  const char* text;
  int d;
  float value;
};

TEST(ParseRealField, ReadsValuesWithImpliedDecimalsAndExponents) {
  // Digits without a point are scaled by d before the exponent applies: 5E2 with d = 4 is 0.0005
  // times 100, or 0.05. A sign alone can start the exponent, so 1.5-3 is 0.0015. A value too small
  // for a float is accepted as zero.
  const ParseCase cases[] = {
      {"12345", 3, 12.345f},  {"-1.25E-02", 4, -0.0125f}, {"123", 4, 0.0123f},  {"5E2", 4, 0.05f},
      {"1.5-3", 3, 0.0015f},  {"1.5d2", 3, 150.0f},       {"", 3, 0.0f},        {"12.345", 3, 12.345f},
      {"-0.0", 3, 0.0f},      {"-", 3, 0.0f},             {".", 3, 0.0f},       {"25", 3, 0.025f},
      {"180000", 3, 180.0f},  {"+.5", 3, 0.5f},           {"5.", 3, 5.0f},      {"1.5e+1", 3, 15.0f},
      {"3.4028234E38", 3, 3.4028234e38f},                  {"1E-50", 0, 0.0f},   {"0.000E99999999999", 3, 0.0f},
      {"1234567890123456789012", 0, 1.2345678e21f},        {"0.00000000000000000000123", 3, 1.23e-21f},
      {"1.17549435E-38", 3, 1.17549435e-38f},               {"1.e-45", 3, 1.4e-45f},
  };
  for (const ParseCase& c : cases) {
    FieldValue<float> v = parse_real_field(c.text, c.d);
    EXPECT_TRUE(v.ok) << c.text;
    EXPECT_EQ(v.value, c.value) << c.text;
  }
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit is checked separately.
  FieldValue<float> negative_zero = parse_real_field("-0.0", 3);
  EXPECT_FALSE(std::signbit(negative_zero.value));
}

TEST(ParseRealField, ReportsMalformedAndOutOfRangeText) {
  // 3.4028235E38 lies just above the largest float and is refused, although rounding to nearest
  // would bring it back to that float.
  const std::pair<const char*, RunErrorCode> cases[] = {
      {"..5", RunErrorCode::F6102},          {"1.2.3", RunErrorCode::F6103},   {"12A", RunErrorCode::F6103},
      {"1.5E", RunErrorCode::F6103},         {"1.5E+", RunErrorCode::F6103},   {"1-", RunErrorCode::F6103},
      {"1#2", RunErrorCode::F6103},          {"3.4028235E38", RunErrorCode::F6104},
      {"1.E39", RunErrorCode::F6104},         {"-1E400", RunErrorCode::F6104},
  };
  for (const auto& [text, code] : cases) {
    FieldValue<float> v = parse_real_field(text, 3);
    EXPECT_FALSE(v.ok) << text;
    EXPECT_EQ(v.code, code) << text;
  }
  EXPECT_EQ(parse_real_field(std::string(101, '1'), 3).code, RunErrorCode::F6103);
  // One hundred ones are about 1.1E99; d = 80 brings that down to about 1.1E19, which a float
  // holds, so only the length is tested.
  EXPECT_TRUE(parse_real_field(std::string(100, '1'), 80).ok);
}

TEST(ParseIntegerField, ReadsDecimalAndRadixForms) {
  // A missing base or a base of 0 means 16. Radix digits may fill all 32 bits, so 16#FFFFFFFF is
  // -1, and a leading minus negates: -8#17 is -(8 + 7) = -15.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"-12", -12}, {"", 0},           {"+", 0},        {"-", 0},           {"2147483647", 2147483647},
      {"-2147483647", -2147483647},     {"16#FF", 255},  {"#ff", 255},       {"16#FFFFFFFF", -1},
      {"2#101", 5}, {"-8#17", -15},    {"0#10", 16},    {"36#z", 35},       {"0007", 7},
  };
  for (const auto& [text, value] : cases) {
    FieldValue<std::int32_t> v = parse_integer_field(text);
    EXPECT_TRUE(v.ok) << text;
    EXPECT_EQ(v.value, value) << text;
  }
}

TEST(ParseIntegerField, ReportsEveryMalformedForm) {
  // Decimal text is limited to a magnitude of 2147483647, so -2147483648 is refused although the
  // type can hold it.
  const std::pair<const char*, RunErrorCode> cases[] = {
      {"2147483648", RunErrorCode::F6100}, {"-2147483648", RunErrorCode::F6100},
      {"16#100000000", RunErrorCode::F6100}, {"12.0", RunErrorCode::F6101},
      {"1E3", RunErrorCode::F6101},        {"2#102", RunErrorCode::F6101},
      {"16#F#F", RunErrorCode::F6302},     {"1#1", RunErrorCode::F6303},
      {"37#1", RunErrorCode::F6303},
  };
  for (const auto& [text, code] : cases) {
    FieldValue<std::int32_t> v = parse_integer_field(text);
    EXPECT_FALSE(v.ok) << text;
    EXPECT_EQ(v.code, code) << text;
  }
}

}  // namespace
}  // namespace calc
