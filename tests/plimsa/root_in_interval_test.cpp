// Closed-form roots: every branch, the interval preference, the deviation
// that the 1.0472 constant brings, and the stops of degenerate coefficients.
#include "plimsa/root_in_interval.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/plimsa/run_frame_child.hpp"

namespace calc {
namespace {

using testing_support::divide_by_zero_report;
using testing_support::index_report;
using testing_support::invalid_report;
using testing_support::start_child_run;
using testing_support::trap_report;

float root_of(std::int32_t degree, const std::vector<float>& coefficients, float interval_length) {
  float root = -99.0f;
  root_in_interval(degree, coefficients, interval_length, root);
  return root;
}

TEST(RootInInterval, TakesTheRootThatItsBranchAndTheIntervalSelect) {
  // 2^-23 and 2^-24 below: the discriminant of the widening case exists in
  // extended precision only (in single it is 0 and both candidates are
  // -(0.5 + 2^-24)).
  const float widening_c1 = 0.25f * (1.0f + 0x1p-22f);
  struct Case {
    std::int32_t degree;
    std::vector<float> c;
    float interval_length;
    float root;
  } cases[] = {
      // A candidate inside the interval.
      {2, {-2, 0, 1}, 2, 1.4142135f},
      {2, {1, -3, 2}, 1, 1.0f},  // upper end included
      {2, {1, -3, 2}, 0.8f, 0.5f},
      {2, {-1, 3, -2}, 1, 0.5f},  // c3 < 0: x1 is the smaller root
      {2, {-1, 4, 0}, 1, 0.25f},
      {3, {1, -3, 2, 0}, 1, 1.0f},  // c4 = 0: the quadratic branch
      {3, {1, -3, 2, -0.0f}, 0.8f, 0.5f},
      {3, {-2, 1, 0, 1}, 1, 1.0f},        // one real root
      {3, {1, -3, 0, 1}, 2, 1.5320858f},  // 1.532086 to seven digits; the exact root is 1.532089
      {3, {1, -3, 0, 1}, 1, 0.3472916f},
      {3, {0, 3, 0, 1}, 1, 0.0f},      // u = 1, v = -1
      {3, {-8, 0, 0, 1}, 2, 2.0f},     // v = 0 contributes 0
      {3, {-1, 3, -3, 1}, 1, 1.0f},    // (t - 1)^3: P = Q = 0, all candidates 1
      {4, {-8, 0, 0, 1, 5}, 2, 2.0f},  // degree 4 uses c1 to c4
      // No candidate inside: the nearest one, kept when it lies at most one
      // interval length before the start, else clamped to the nearer end.
      {2, {1, 4, 0}, 1, -0.25f},                         // linear, just before the start
      {2, {1, 4, 0}, 0.2f, 0.0f},                        // linear, farther before it
      {2, {-2, 0, 1}, 1, 1.0f},                          // x1 = 1.41 beyond the end
      {2, {widening_c1, 1.0f + 0x1p-23f, 1}, 1, -0.5f},  // x1 is nearer than x2
      {2, {-6, 1, 1}, 0.5f, 0.5f},                       // 2 beyond, -3 far before
      {2, {1, -3, 2}, -1, 0.0f},                         // a negative length
      {3, {-2, 1, 0, 1}, 0.5f, 0.5f},                    // the one real root beyond
      {3, {1, -3, 0, 1}, 0.2f, 0.2f},                    // x3 = 0.347 nearest
  };
  for (const Case& c : cases) {
    EXPECT_EQ(root_of(c.degree, c.c, c.interval_length), c.root)
        << "degree " << c.degree << " c1 " << c.c[0] << " c2 " << c.c[1] << " c3 " << c.c[2] << " length "
        << c.interval_length;
  }
}

TEST(RootInInterval, AnEqualDistanceTakesTheEarlierCandidateTried) {
  // Roots 2 and -1 over [0, 1]: each lies 1 away from the interval. With
  // c3 > 0, x1 = 2 is tried first and clamped to the end; with c3 < 0,
  // x1 = -1 is tried first and kept, one interval length before the start.
  EXPECT_EQ(root_of(2, {-2, -1, 1}, 1), 1.0f);
  EXPECT_EQ(root_of(2, {2, 1, -1}, 1), -1.0f);
}

TEST(RootInInterval, SymmetricRootsAreTriedInAscendingOrder) {
  // (t - 1)^3 - 3(t - 1): Q = 0, P = -1, roots 1 - sqrt(3), 1 and 1 + sqrt(3).
  // The middle root is the earliest in [0, 3]; the step constant puts it a
  // little below 1.
  const std::vector<float> c = {2, 0, -3, 1};
  const float middle = root_of(3, c, 3);
  EXPECT_NEAR(middle, 1.0f, 1e-5f);
  EXPECT_LT(middle, 1.0f);
  EXPECT_NEAR(root_of(3, c, 5), middle, 0.0f);
  // No candidate inside [0, 0.5]: the middle root is the nearest, clamped.
  EXPECT_EQ(root_of(3, c, 0.5f), 0.5f);
}

TEST(RootInInterval, ASquareRootArgumentBelowZeroIsADoubleRoot) {
  // t^2 + 1: the discriminant -4 is taken as 0, the double root at h = 0.
  EXPECT_EQ(root_of(2, {1, 0, 1}, 1), 0.0f);
  // Just short of (t + 1)^2: a double root just before the start, kept.
  EXPECT_EQ(root_of(2, {1, 2, 1.0000001f}, 1), -0.99999988f);
  // (t - a)^2 (t - b) with a = 7.15e-7 and b = 1.398: R^6 - Q*Q comes out
  // below zero; the double root is found (within the deviation of the step
  // constant) instead of ending the run.
  EXPECT_NEAR(root_of(3, {-7.15271375e-13f, 2.00004411e-06f, -1.39813328f, 1}, 1), 7.15e-7f, 3e-6f);
}

TEST(RootInInterval, DegenerateCoefficientsEndTheRun) {
  struct Case {
    std::int32_t degree;
    std::vector<float> c;
    int status;
    std::string err;
  } cases[] = {
      {2, {1, 0, 0}, 131, divide_by_zero_report()},
      {2, {0, 0, 0}, 129, invalid_report()},
      {3, {1, 0, 0, 0}, 131, divide_by_zero_report()},
      // Q*Q beyond the double range: Delta overflows when it is stored.
      {3, {0, 0, 1e30f, 1e-30f}, 132, trap_report("M6104", "overflow")},
      {1, {1, 2}, 1, index_report(RunErrorCode::F6096)},  // c4 is outside
      {0, {1}, 1, index_report(RunErrorCode::F6096)},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          start_child_run();
          root_of(c.degree, c.c, 1);
        },
        ::testing::ExitedWithCode(c.status), ::testing::Eq(c.err))
        << "degree " << c.degree << " c1 " << c.c[0];
  }
}

}  // namespace
}  // namespace calc
