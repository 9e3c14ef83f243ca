// The period grid, the elastic pass and column 1 of the tables.
#include "plimsa/elastic_oscillator.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "records/ext.hpp"
#include "tests/plimsa/run_frame_child.hpp"

namespace calc {
namespace {

using testing_support::divide_by_zero_report;
using testing_support::index_report;
using testing_support::invalid_report;
using testing_support::start_child_run;

// Tests the circular frequency, the elastic pass and the storing of column 1, mostly by exact
// float equality because the rounding itself is under test. The pass is judged against two
// references written here: a closed-form undamped solution in double, met within a tolerance, and
// a damped recomputation in extended precision, met exactly. Inputs that end the run are executed
// in a death-test child, where start_child_run comes before the failing call and both the exit
// status and the error text must match.
SpectraInput record_input(const std::vector<float>& samples, float time_step, float damping_ratio) {
  SpectraInput input;
  input.sample_count = static_cast<std::int32_t>(samples.size());
  input.time_step = time_step;
  input.damping_ratio = damping_ratio;
  for (std::size_t k = 0; k < samples.size(); ++k) input.ground_acceleration[k] = samples[k];
  return input;
}

// The exact response of x'' + w^2 x = -a(t), a linear within each step and
// ramping to 0 after the last sample, at the step ends; the largest |x|.
double exact_undamped_peak(const std::vector<float>& samples, double dt, double w) {
  double x = 0, v = 0, peak = 0;
  // dt and w stay fixed over the record, so one cosine and one sine serve every step.
  const double c = std::cos(w * dt), s = std::sin(w * dt);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const double a0 = samples[k];
    // The last step ramps down to 0: for a single sample of 1 with dt 0.05, a0 is 1, a1 is 0 and
    // the slope is -20.
    const double a1 = k + 1 < samples.size() ? samples[k + 1] : 0.0;
    const double slope = (a1 - a0) / dt;
    // x = A cos(wt) + B sin(wt) - (a0 + slope t)/w^2
    const double amp_a = x + a0 / (w * w);
    // Both amplitudes describe the state at the start of the step, so they must be formed before x
    // and v are overwritten. B follows from v = B w - slope/w^2 at t = 0.
    const double amp_b = (v + slope / (w * w)) / w;
    x = amp_a * c + amp_b * s - (a0 + slope * dt) / (w * w);
    v = -amp_a * w * s + amp_b * w * c - slope / (w * w);
    peak = std::max(peak, std::fabs(x));
  }
  return peak;
}

TEST(CircularFrequency, IsTheFiveDigitConstantOverThePeriod) {
  SpectraInput input;
  input.first_period = 1.0f;
  input.period_step = 0.5f;
  EXPECT_EQ(period_circular_frequency(input, 1), 6.2832f);
  // The float nearest to 2 pi is about 6.2831855, so a switch to the library constant would show
  // up here.
  EXPECT_NE(period_circular_frequency(input, 1), static_cast<float>(2 * M_PI));
  // The index counts from 1: period 3 is 2*0.5 + 1.0 = 2.0, which gives 6.2832/2.
  EXPECT_EQ(period_circular_frequency(input, 3), 3.1416f);
  input.first_period = 0.1f;
  input.period_step = 0.1f;
  // The period 6*0.1 + 0.1 stays extended; rounded to single first it would give 8.97599888.
  EXPECT_EQ(period_circular_frequency(input, 7), 8.97599983f);
}

TEST(CircularFrequency, APeriodOfZeroIsADivisionByZero) {
  SpectraInput input;
  input.first_period = 0.1f;
  input.period_step = -0.05f;
  // Indices 1 to 3 give the periods 0.1, 0.05 and 0. 0.1f is exactly twice 0.05f, so the third is
  // a true zero and not a small remainder.
  EXPECT_EQ(period_circular_frequency(input, 2), 6.2832f / 0.05f);
  EXPECT_EXIT(
      {
        start_child_run();
        period_circular_frequency(input, 3);
      },
      ::testing::ExitedWithCode(131), ::testing::Eq(divide_by_zero_report()));
}

TEST(ElasticPass, UndampedStepsFollowTheExactSolution) {
  std::vector<float> pulse;
  for (int k = 1; k <= 80; ++k) pulse.push_back(static_cast<float>(std::sin(0.37 * k) * (1 + 0.05 * k)));
  // In the last case omega*dt is 4 radians, more than half a cycle in one step, so a method that
  // relies on small steps would miss the tolerance.
  const struct {
    std::vector<float> samples;
    float dt, omega;
  } cases[] = {
      {pulse, 0.02f, 15.7f},
      {pulse, 0.01f, 3.0f},
      {{1.0f}, 0.05f, 6.2832f},  // one step from rest, the ground ramping from 1 to 0
      {{0.5f, -2.0f, 0.25f}, 0.1f, 40.0f},
  };
  for (const auto& c : cases) {
    const float p = elastic_pass(record_input(c.samples, c.dt, 0.0f), c.omega);
    const double exact = exact_undamped_peak(c.samples, c.dt, c.omega);
    // The bound scales with the peak because single-precision error is relative to the size of the
    // value.
    EXPECT_NEAR(p, exact, 2e-5 * exact)
        << c.samples.size() << " samples, dt " << c.dt << ", omega " << c.omega;
  }
}

TEST(ElasticPass, QuietRecordsLeaveThePeakAtZero) {
  EXPECT_EQ(elastic_pass(record_input({}, 0.01f, 0.05f), 10.0f), 0.0f);
  const float p = elastic_pass(record_input({0, 0, 0, 0}, 0.01f, 0.05f), 10.0f);
  EXPECT_EQ(p, 0.0f);
  // -0.0f also compares equal to 0.0f, so the sign needs a check of its own.
  EXPECT_FALSE(std::signbit(p));
}

// Two damped steps formed as the step states them, each value rounded once.
float two_damped_steps(float a1, float a2, float dt, float xi, float w) {
  float x = 0, v = 0, p = 0;
  // The closing 0 is the ground after the last sample, read as a[k + 1] in the second step.
  const float a[] = {a1, a2, 0.0f};
  for (int k = 0; k < 2; ++k) {
    const float s = to_single((ext(a[k + 1]) - a[k]) / dt);
    // b stays extended because c2 uses it unrounded; only p1 takes its rounded negative.
    const ext b = ext(s) / w / w;
    const float p1 = to_single(-b);
    const float p0 = to_single((((ext(xi) * s) * 2) / w - a[k]) / w / w);
    const float c1 = to_single(ext(x) - p0);
    const float c2 = to_single(((ext(c1) * (ext(xi) * w)) + v + b) / w);
    const ext theta = ext(w) * dt, e = expl(-(ext(dt) * (ext(xi) * w)));
    // x can be replaced before v is formed, since v depends on c1 and c2 and not on x. The
    // grouping of the products is part of the expected result: floating-point multiplication is
    // not associative.
    x = to_single((cosl(theta) * c1 + sinl(theta) * c2) * e + ext(p1) * dt + p0);
    v = to_single((-((ext(c1) * w) * sinl(theta)) + (ext(c2) * w) * cosl(theta)) * e -
                  ((((ext(c1) * cosl(theta) + ext(c2) * sinl(theta)) * xi) * w) * e) + p1);
    p = std::max(p, std::fabs(x));
  }
  return p;
}

// The same in single precision throughout: what a missing widening gives.
float two_damped_steps_in_single(float a1, float a2, float dt, float xi, float w) {
  // Float operands select the float overloads of sin, cos and exp, and the grouping matches the
  // extended version, so precision is the only difference between the two.
  float x = 0, v = 0, p = 0;
  const float a[] = {a1, a2, 0.0f};
  for (int k = 0; k < 2; ++k) {
    const float s = (a[k + 1] - a[k]) / dt, b = s / w / w, p1 = -b, p0 = (((xi * s) * 2) / w - a[k]) / w / w;
    const float c1 = x - p0, c2 = ((c1 * (xi * w)) + v + b) / w;
    const float sn = std::sin(w * dt), cs = std::cos(w * dt), e = std::exp(-(dt * (xi * w)));
    x = (cs * c1 + sn * c2) * e + p1 * dt + p0;
    v = (-((c1 * w) * sn) + (c2 * w) * cs) * e - ((((c1 * cs + c2 * sn) * xi) * w) * e) + p1;
    p = std::max(p, std::fabs(x));
  }
  return p;
}

TEST(ElasticPass, EveryValueIsFormedExtendedAndRoundedOnce) {
  const float a1 = 0.3141f, a2 = -1.7f, dt = 0.013f, xi = 0.05f, w = 7.77f;
  const float expected = two_damped_steps(a1, a2, dt, xi, w);
  // Proves that these inputs can tell the two precisions apart. If both gave the same float, the
  // equality below would pass for either.
  ASSERT_NE(expected, two_damped_steps_in_single(a1, a2, dt, xi, w));
  EXPECT_EQ(elastic_pass(record_input({a1, a2}, dt, xi), w), expected);
}

TEST(ElasticPass, StopsAtTheSlotAfterTheLastOfThirtyThousandSamples) {
  // Static storage keeps the large sample array off the stack.
  static SpectraInput input;
  input.sample_count = kAccelerationSlots;
  input.time_step = 0.01f;
  EXPECT_EXIT(
      {
        start_child_run();
        elastic_pass(input, 6.0f);
      },
      ::testing::ExitedWithCode(1), ::testing::Eq(index_report(RunErrorCode::F6096)));
  // With one sample fewer, the slot after the last sample is the last slot of the array, so the
  // pass completes, and a quiet ground leaves the peak at 0.
  input.sample_count = kAccelerationSlots - 1;
  EXPECT_EQ(elastic_pass(input, 6.0f), 0.0f);
}

TEST(ElasticPass, ZeroTimeStepFaultsAtTheFirstSlope) {
  // The first slope is (2 - 1)/0, a division by zero with status 131.
  EXPECT_EXIT(
      {
        start_child_run();
        elastic_pass(record_input({1.0f, 2.0f}, 0.0f, 0.05f), 6.0f);
      },
      ::testing::ExitedWithCode(131), ::testing::Eq(divide_by_zero_report()));
  // Equal samples make the slope 0/0, which is an invalid operation with status 129 instead.
  EXPECT_EXIT(
      {
        start_child_run();
        elastic_pass(record_input({1.0f, 1.0f}, 0.0f, 0.05f), 6.0f);
      },
      ::testing::ExitedWithCode(129), ::testing::Eq(invalid_report()));
}

TEST(ElasticColumn, HoldsDuctilityOneStrengthAndPeak) {
  SpectrumTables tables;
  // omega*omega keeps its 2^-24 in extended precision: rounded first, the
  // strength would be 1 + 2^-11 + 2^-23.
  const float omega = 1.0f + 0x1p-12f, p = 1.0f + 0x1p-23f;
  store_elastic_column(tables, 200, omega, p);
  EXPECT_EQ(tables.ductility_table.cell(200, 1), 1.0f);
  EXPECT_EQ(tables.energy_table.cell(200, 1), 0.0f);
  // The exact product is 1 + 2^-11 + 2^-23 + 2^-24 plus a tail near 2^-34. The tail lifts it just
  // above the midpoint between two floats, so one final rounding goes up to 2^-22.
  EXPECT_EQ(tables.strength_table.cell(200, 1), 1.0f + 0x1p-11f + 0x1p-22f);
  EXPECT_EQ(tables.peak_displacement_table.cell(200, 1), p);
  EXPECT_EXIT(
      {
        start_child_run();
        store_elastic_column(tables, 201, omega, p);
      },
      ::testing::ExitedWithCode(1), ::testing::Eq(index_report(RunErrorCode::F6096)));
}

}  // namespace
}  // namespace calc
