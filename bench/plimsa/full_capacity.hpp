// The inputs of a plimsa run at full capacity: 29999 samples at 0.005 s,
// 200 periods from 0.02 s to 4 s, 14 strength-reduction factors from 1.0 to
// 7.5 and a last target ductility of 1000, which no factor reaches, so that
// every level of every period is integrated.
#pragma once

#include "examples/plimsa/ground_motion.hpp"

namespace plimsa_bench {

inline constexpr int kSamples = 29999;
inline constexpr int kPeriods = 200;
inline constexpr int kLevels = 14;

inline ground_motion::RunData full_capacity_run_data() {
  ground_motion::RunData run{kSamples, 0.005, kPeriods, 0.02, 0.02, 0.05, {}, {1000.0}};
  for (int j = 1; j <= kLevels; ++j) run.reduction_factors.push_back(0.5 + 0.5 * j);
  return run;
}

inline std::vector<double> full_capacity_record() {
  return ground_motion::synthetic_record(kSamples, 0.005, 3.0, 7);
}

}  // namespace plimsa_bench
