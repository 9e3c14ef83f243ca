/*
 * Checks the peak estimate formed from a frequency grid, a spectrum table and a duration, in which
 * the moments of order 0 and 2 lead to an rms value, a cycle count, a peak factor and the peak.
 * Small grids are compared with numbers worked by hand, and a spectrum with full mantissas with a
 * second formulation of the moments that can also imitate missing extended precision. Scaling a
 * spectrum shows which results depend on its size. Failures end the process, so they run in child
 * processes whose exit status and standard error are compared with the expected report.
 */
#include "vorten2/rvt_peak.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "records/ext.hpp"
#include "records/run_frame.hpp"
#include "tests/vorten2/reports.hpp"
#include "vorten2/positions.hpp"

namespace calc {
namespace {

using testing::index_report;
using testing::math_report;
using testing::trap_report;
using testing::trap_status;

// Table positions count from 1, so the first value goes to table(1).
FrequencyTable table_of(std::initializer_list<float> values) {
  FrequencyTable table;
  std::int32_t j = 1;
  for (float v : values) table(j++) = v;
  return table;
}

// A count below the table's capacity leaves the later positions at their initial value.
FrequencyTable constant_table(std::int32_t count, float value) {
  FrequencyTable table;
  for (std::int32_t j = 1; j <= count; ++j) table(j) = value;
  return table;
}

// The start value -1 cannot pass for one of the positive moments expected here if the call left
// its output unset.
float moment(const FrequencyGrid& grid, const FrequencyTable& spectrum, std::int32_t order) {
  float m = -1;
  spectral_moment(grid, spectrum, order, m);
  return m;
}

TEST(RvtPeak, WorkedExample) {
  // The step is 1 and the frequencies are 1 to 4. For order 0 the end terms give (1 + 1) / 2 = 1
  // and the two interior points add 2; 3 times 2pi / pi is 6. For order 2 the sum is (16 + 1) / 2
  // + 4 + 9 = 21.5, times (2pi)^3 / pi. The rms value is sqrt(6 / 10), and the peak is peak_factor
  // times rms_value.
  const FrequencyGrid grid = make_frequency_grid(4.0f, 4);
  const RvtEstimate e = estimate_rvt_peak(grid, constant_table(4, 1.0f), 10.0f);
  EXPECT_EQ(e.zeroth_moment, 6.0f);
  EXPECT_NEAR(e.second_moment, 1697.572, 0.0005);
  EXPECT_NEAR(e.rms_value, 0.7745967, 0.5e-7);
  EXPECT_NEAR(e.cycle_count, 336.4097, 0.5e-4);
  EXPECT_NEAR(e.peak_factor_root, 5.176331, 0.5e-6);
  EXPECT_NEAR(e.peak_factor, 5.287841, 0.5e-6);
  EXPECT_NEAR(e.peak, 4.095944, 0.5e-6);
  float peak = 0;
  rvt_peak(grid, constant_table(4, 1.0f), 10.0f, peak);
  EXPECT_EQ(peak, e.peak);
}

// Moments of spectra without interior points: the end terms alone, the last value weighted with
// max_frequency and the first with first_frequency.
TEST(RvtPeak, OneAndTwoFrequencies) {
  // With one frequency the same value is both the first and the last, so it enters the end terms
  // twice.
  const FrequencyGrid one = make_frequency_grid(2.0f, 1);
  const FrequencyTable single = table_of({3.0f});
  // (9 + 9) / 2 times the step 2, times 2pi / pi; (9 * 4 + 9 * 4) / 2 times 2, times (2pi)^3 / pi.
  EXPECT_EQ(moment(one, single, 0), 36.0f);
  // The comparison is exact, so the expected value uses the single-precision constant for pi and
  // rounds once at the end.
  EXPECT_EQ(moment(one, single, 2), to_single((ext(3.1415927f) * 2.0f) * (ext(3.1415927f) * 2.0f) *
                                              (ext(3.1415927f) * 2.0f) * (ext(72.0f) / 3.1415927f)));

  const FrequencyGrid two = make_frequency_grid(3.0f, 2);  // step 1.5
  const FrequencyTable pair = table_of({2.0f, 1.0f});
  // (1 * 1 + 4 * 1) / 2 = 2.5, times the step 1.5 = 3.75, times 2pi / pi.
  EXPECT_EQ(moment(two, pair, 0), 7.5f);
  // (1 * 9 + 4 * 2.25) / 2 = 9, times 1.5 = 13.5.
  EXPECT_EQ(moment(two, pair, 2), to_single((ext(3.1415927f) * 2.0f) * (ext(3.1415927f) * 2.0f) *
                                            (ext(3.1415927f) * 2.0f) * (ext(13.5f) / 3.1415927f)));
}

// The moment formed as the spectrum's arithmetic prescribes, in extended precision (or, with
// `single`, every operation rounded to float as a missing widening would).
float reference_moment(const FrequencyGrid& g, const std::vector<float>& s, int k, bool single) {
  // Rounds an intermediate result to float when imitating missing widening, and otherwise passes
  // it through unchanged.
  auto r = [single](ext x) { return single ? ext(static_cast<float>(x)) : x; };
  const std::size_t n = s.size();
  // Covers orders 0 and 2 alone: any k other than 0 gives the square.
  auto pow_k = [k](ext x) { return k == 0 ? ext(1) : x * x; };
  float sum = to_single(r(r(r(r(ext(s[n - 1]) * s[n - 1]) * pow_k(g.max_frequency)) +
                            r(r(ext(s[0]) * s[0]) * pow_k(g.first_frequency))) /
                          2.0f));
  float f = g.first_frequency;
  // The frequency is built up by repeated addition and rounded to float at each step. Computing it
  // as a product with i could differ in the last bits and break the exact comparison.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    f = to_single(ext(g.frequency_step) + f);
    sum = to_single(r(r(r(ext(s[i]) * s[i]) * r(pow_k(f))) + sum));
  }
  sum = to_single(ext(g.frequency_step) * sum);
  const ext two_pi = r(ext(3.1415927f) * 2.0f);
  ext power = 1;
  // Runs k + 1 times, giving 2pi for order 0 and its cube for order 2.
  for (int p = 0; p <= k; ++p) power = r(power * two_pi);
  return to_single(power * r(ext(sum) / 3.1415927f));
}

// Spectrum values with full mantissas, where rounding every operation to single precision gives
// other moments than forming each assignment in extended precision.
TEST(RvtPeak, MomentsAreFormedInExtendedPrecision) {
  const std::vector<float> s = {1.1f, 2.3f, 0.7f, 3.9f, 1.3f, 0.37f, 2.71f};
  const FrequencyGrid grid = make_frequency_grid(4.9f, static_cast<std::int32_t>(s.size()));
  FrequencyTable table;
  for (std::size_t i = 0; i < s.size(); ++i) table(static_cast<std::int64_t>(i) + 1) = s[i];
  for (int k : {0, 2}) {
    const float extended = reference_moment(grid, s, k, false);
    // If both precisions gave the same moment, the check below would pass even with the widening
    // lost; this stops the test when the chosen inputs no longer separate them.
    ASSERT_NE(extended, reference_moment(grid, s, k, true))
        << "inputs that do not tell the two apart, k " << k;
    EXPECT_EQ(moment(grid, table, k), extended) << "k " << k;
  }
}

TEST(RvtPeak, ScalingTheSpectrumScalesRmsAndPeakOnly) {
  const FrequencyGrid grid = make_frequency_grid(25.0f, 64);
  FrequencyTable base;
  FrequencyTable scaled;
  for (std::int32_t j = 1; j <= 64; ++j) {
    // The values stay positive over the whole range, from about 1.37 at j = 1 to 8.30 at j = 64. A
    // factor of 3 multiplies both moments by 9, so it cancels in the cycle count and leaves a
    // factor of 3 in the rms value. The scaled values are rounded to float, hence the tolerances
    // below.
    base(j) = to_single(ext(1.0f) + ext(j) * 0.37f - ext(j) * j * 0.004f);
    scaled(j) = to_single(ext(base(j)) * 3.0f);
  }
  const RvtEstimate a = estimate_rvt_peak(grid, base, 12.0f);
  const RvtEstimate b = estimate_rvt_peak(grid, scaled, 12.0f);
  EXPECT_NEAR(b.rms_value / a.rms_value, 3.0, 1e-6);
  EXPECT_NEAR(b.peak / a.peak, 3.0, 1e-6);
  EXPECT_NEAR(b.cycle_count / a.cycle_count, 1.0, 1e-6);
  EXPECT_NEAR(b.peak_factor / a.peak_factor, 1.0, 1e-6);
}

// The duration that makes cycle_count exactly 1 on a one-value spectrum at frequency 1.
float duration_of_one_cycle(const FrequencyGrid& grid, const FrequencyTable& spectrum) {
  // At frequency 1 the cycle count is 4 * pi * duration, so this start is right up to rounding.
  // The loop removes the remaining error by dividing by the count obtained. Exactly 1 is needed
  // because its logarithm is 0, which makes the peak factor divide by zero.
  float duration = to_single(ext(1) / (ext(4) * 3.1415927f));
  for (int tries = 0; tries < 64; ++tries) {
    const float cycles = estimate_rvt_peak(grid, spectrum, duration).cycle_count;
    if (cycles == 1.0f) return duration;
    duration = to_single(ext(duration) / cycles);
  }
  // After 64 tries the test is marked as failed, but the last duration is still returned so that
  // the caller can go on.
  ADD_FAILURE() << "no duration gives one cycle";
  return duration;
}

// Every failure of the estimate ends the run with its report, in a child process that starts
// the run frame as vorten2 does.
TEST(RvtPeakDeathTest, FailuresEndTheRun) {
  // In this style the child starts the test program anew and runs this test up to its own death
  // check, so the setup below must give the same values each time.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FrequencyTable ones = constant_table(8, 1.0f);
  const FrequencyTable zeros;
  const FrequencyGrid unit_grid = make_frequency_grid(1.0f, 1);
  const FrequencyTable single = table_of({1.0f});
  const FrequencyTable huge = table_of({1e30f});
  struct Case {
    const char* what;
    FrequencyGrid grid;
    const FrequencyTable* spectrum;
    float duration;
    int status;
    std::string report;
  };
  // With all values zero the rms value passes and the cycle count meets 0 / 0. A negative step
  // makes the zeroth moment negative, which cancels the negative duration under the root, so the
  // logarithm fails later. A grid of 1e-30 squares away to a second moment of 0 and thus no
  // cycles. The square of 1e30 exceeds the largest float, about 3.4e38.
  const Case cases[] = {
      {"no frequency", make_frequency_grid(4.0f, -3), &ones, 10.0f, 1,
       index_report(positions::kMomentEndTerms, RunErrorCode::F6096)},
      {"count beyond 16 bits", make_frequency_grid(4.0f, -40000), &ones, 10.0f, 1,
       index_report(positions::kMomentEndTerms, RunErrorCode::F6099)},
      {"all values zero", make_frequency_grid(4.0f, 8), &zeros, 10.0f, trap_status(FloatTrapKind::invalid),
       trap_report(positions::kCycleCount, FloatTrapKind::invalid)},
      {"all zero, duration zero", make_frequency_grid(4.0f, 8), &zeros, 0.0f,
       trap_status(FloatTrapKind::invalid), trap_report(positions::kRmsValue, FloatTrapKind::invalid)},
      {"duration zero", make_frequency_grid(4.0f, 8), &ones, 0.0f, trap_status(FloatTrapKind::divide_by_zero),
       trap_report(positions::kRmsValue, FloatTrapKind::divide_by_zero)},
      {"negative duration", make_frequency_grid(4.0f, 8), &ones, -10.0f, 1,
       math_report(positions::kRmsValue, "sqrt", MathErrorType::DOMAIN)},
      {"negative duration and step", make_frequency_grid(-4.0f, 8), &ones, -10.0f, 1,
       math_report(positions::kPeakFactorRoot, "log", MathErrorType::DOMAIN)},
      {"one cycle", unit_grid, &single, duration_of_one_cycle(unit_grid, single),
       trap_status(FloatTrapKind::divide_by_zero),
       trap_report(positions::kPeakFactor, FloatTrapKind::divide_by_zero)},
      {"less than one cycle", unit_grid, &single, 0.01f, 1,
       math_report(positions::kPeakFactorRoot, "sqrt", MathErrorType::DOMAIN)},
      {"no cycle after underflow", make_frequency_grid(1e-30f, 1), &single, 1.0f, 1,
       math_report(positions::kPeakFactorRoot, "log", MathErrorType::SING)},
      {"squares beyond single precision", make_frequency_grid(4.0f, 1), &huge, 10.0f,
       trap_status(FloatTrapKind::overflow),
       trap_report(positions::kMomentEndTerms, FloatTrapKind::overflow)},
  };
  for (const Case& c : cases) {
    // A call that returns reaches exit status 0, which matches no case, so a failure that does not
    // occur is noticed. The explicit Matcher compares the whole of standard error with the report;
    // a plain string would be taken as a regular expression, in which the parentheses and dots
    // have other meanings.
    EXPECT_EXIT(
        {
          start_run("vorten2", 0, nullptr);
          float peak = 0;
          rvt_peak(c.grid, *c.spectrum, c.duration, peak);
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.status), ::testing::Matcher<const std::string&>(c.report))
        << c.what;
  }
}

}  // namespace
}  // namespace calc
