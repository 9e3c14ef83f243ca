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
using testing_support::math_report;
using testing_support::start_child_run;
using testing_support::trap_report;

float root_of(std::int32_t degree, const std::vector<float>& coefficients, float interval_length) {
  float root = -99.0f;
  root_in_interval(degree, coefficients, interval_length, root);
  return root;
}

TEST(RootInInterval, TakesTheRootThatItsBranchAndTheIntervalSelect) {
  // 2^-23 and 2^-24 below: the discriminant of the widening case exists in
  // extended precision only (in single it is 0 and the root differs).
  const float widening_c1 = 0.25f * (1.0f + 0x1p-22f);
  struct Case {
    std::int32_t degree;
    std::vector<float> c;
    float interval_length;
    float root;
  } cases[] = {
      {2, {-2, 0, 1}, 2, 1.4142135f},
      {2, {-2, 0, 1}, 1, -1.4142135f},  // x2, outside the interval
      {2, {1, -3, 2}, 1, 1.0f},         // upper end included
      {2, {1, -3, 2}, 0.8f, 0.5f},
      {2, {-1, 3, -2}, 1, 0.5f},  // c3 < 0: x1 is the smaller root
      {2, {-1, 4, 0}, 1, 0.25f},
      {2, {1, 4, 0}, 1, -0.25f},  // linear: no interval test
      {2, {widening_c1, 1.0f + 0x1p-23f, 1}, 1, -(0.5f + 0x1p-23f)},
      {3, {1, -3, 2, 0}, 1, 1.0f},  // c4 = 0: the quadratic branch
      {3, {1, -3, 2, -0.0f}, 0.8f, 0.5f},
      {3, {-2, 1, 0, 1}, 0.5f, 1.0f},     // one real root, no interval test
      {3, {1, -3, 0, 1}, 2, 1.5320858f},  // 1.532086 to seven digits; the exact root is 1.532089
      {3, {1, -3, 0, 1}, 1, 0.3472916f},
      {3, {1, -3, 0, 1}, 0.2f, 0.3472916f},  // the last candidate, outside
      {3, {0, 3, 0, 1}, 1, 0.0f},            // u = 1, v = -1
      {3, {-8, 0, 0, 1}, 1, 2.0f},           // v = 0 contributes 0
      {3, {-1, 3, -3, 1}, 1, 1.0f},          // (t - 1)^3: P = Q = 0, all candidates 1
      {4, {-8, 0, 0, 1, 5}, 1, 2.0f},        // degree 4 uses c1 to c4
  };
  for (const Case& c : cases) {
    EXPECT_EQ(root_of(c.degree, c.c, c.interval_length), c.root)
        << "degree " << c.degree << " c1 " << c.c[0] << " c2 " << c.c[1] << " c3 " << c.c[2] << " length "
        << c.interval_length;
  }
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
  // No candidate inside: the last one tried, the largest root.
  EXPECT_NEAR(root_of(3, c, 0.5f), 2.7320508f, 1e-5f);
}

TEST(RootInInterval, DegenerateCoefficientsEndTheRun) {
  struct Case {
    std::int32_t degree;
    std::vector<float> c;
    int status;
    std::string err;
  } cases[] = {
      {2, {1, 0, 1}, 1, math_report("M6201", "sqrt: DOMAIN error")},  // t^2 + 1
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
