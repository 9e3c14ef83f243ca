/*
 * Estimates the expected peak of a motion from its amplitude spectrum. The moments of order 0 and
 * 2 give an rms value and a cycle count; the count gives a peak factor, and factor times rms value
 * is the peak. Each step reads what the one before it stored, already rounded to single precision,
 * so regrouping the expressions can change the last bits of the result.
 */
#include "vorten2/rvt_peak.hpp"

#include "records/ext.hpp"
#include "records/math_functions.hpp"
#include "records/run_frame.hpp"
#include "vorten2/positions.hpp"

namespace calc {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwo = 2.0f;
constexpr float kEulerGamma = 0.577216f;
constexpr float kLogTenOfE = 0.4342945f;
}  // namespace

void spectral_moment(const FrequencyGrid& grid, const FrequencyTable& spectrum, std::int32_t order,
                     float& moment) {
  const std::int32_t n = grid.frequency_count;
  const ext k = order;

  at(positions::kMomentEndTerms);
  check_index_two_step(n, 1, FrequencyTable::kCapacity);
  // Half weight for the two end values, full weight in the loop below: with n = 4, values 1 and 4
  // are halved and 2 and 3 count whole.
  float sum = to_single((ext(spectrum(n)) * spectrum(n) * m_pow(grid.max_frequency, k) +
                         ext(spectrum(1)) * spectrum(1) * m_pow(grid.first_frequency, k)) /
                        kTwo);

  at(positions::kMomentInterior);
  float f = grid.first_frequency;
  for (std::int32_t i = 2; i <= n - 1; ++i) {
    f = to_single(ext(grid.frequency_step) + f);
    sum = to_single(ext(spectrum(i)) * spectrum(i) * m_pow(f, k) + sum);
  }

  at(positions::kMomentStep);
  sum = to_single(ext(grid.frequency_step) * sum);

  at(positions::kMomentValue);
  // For order 0 the factors reduce to 2 * sum, for order 2 to 8 * pi^2 * sum.
  moment = to_single(m_pow(ext(kPi) * kTwo, ext(std::int64_t{order} + 1)) * (ext(sum) / kPi));
}

RvtEstimate estimate_rvt_peak(const FrequencyGrid& grid, const FrequencyTable& spectrum, float duration) {
  RvtEstimate e;
  spectral_moment(grid, spectrum, 0, e.zeroth_moment);
  spectral_moment(grid, spectrum, 2, e.second_moment);
  at(positions::kRmsValue);
  e.rms_value = to_single(m_sqrt(ext(e.zeroth_moment) / duration));
  at(positions::kCycleCount);
  e.cycle_count = to_single(m_sqrt(ext(e.second_moment) / e.zeroth_moment) * duration * kTwo);
  at(positions::kPeakFactorRoot);
  // The cycle count has to exceed 1: below it the logarithm is negative under the root, and at
  // exactly 1 the root is zero and divides the next step.
  e.peak_factor_root = to_single(m_sqrt(m_log(e.cycle_count) * kTwo / kLogTenOfE));
  at(positions::kPeakFactor);
  e.peak_factor = to_single(ext(kEulerGamma) / e.peak_factor_root + e.peak_factor_root);
  at(positions::kPeak);
  e.peak = to_single(ext(e.peak_factor) * e.rms_value);
  return e;
}

void rvt_peak(const FrequencyGrid& grid, const FrequencyTable& spectrum, float duration, float& peak) {
  peak = estimate_rvt_peak(grid, spectrum, duration).peak;
}

}  // namespace calc
