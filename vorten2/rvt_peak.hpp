// Random-vibration estimate of the expected peak of a motion from its Fourier amplitude
// spectrum, laid out on the frequency grid of the run.
//
// Arithmetic: every value below is formed in extended precision and rounded once to single
// precision when it is stored; nothing is tested beforehand, a fault ends the run where it
// arises (0/0 for a spectrum of zeros, the square root or logarithm of a negative value, ...).
#pragma once

#include <cstdint>

#include "soil/soil_profile.hpp"
#include "vorten2/frequency_table.hpp"

namespace calc {

// The moment of order `order` of `spectrum` over `grid`, integrated by the trapezoidal rule:
// the end terms weighted with max_frequency^order and first_frequency^order, the interior
// frequencies accumulated by repeated single-precision addition of frequency_step, then
// (pi * 2)^(order + 1) * (frequency_step * sum / pi). A frequency_count below 1 stops the run
// at the index of the last value (F6096, F6099 beyond 16 bits).
void spectral_moment(const FrequencyGrid& grid, const FrequencyTable& spectrum, std::int32_t order,
                     float& moment);

// The values of one estimate, in the order they are formed.
struct RvtEstimate {
  float zeroth_moment = 0;
  float second_moment = 0;
  float rms_value = 0;         // sqrt(zeroth_moment / duration)
  float cycle_count = 0;       // sqrt(second_moment / zeroth_moment) * duration * 2
  float peak_factor_root = 0;  // sqrt(ln(cycle_count) * 2 / 0.4342945)
  float peak_factor = 0;       // 0.577216 / peak_factor_root + peak_factor_root
  float peak = 0;              // peak_factor * rms_value
};

// The whole estimate, every value kept.
RvtEstimate estimate_rvt_peak(const FrequencyGrid& grid, const FrequencyTable& spectrum, float duration);

// The expected peak of `spectrum` over `duration`, into `peak`.
void rvt_peak(const FrequencyGrid& grid, const FrequencyTable& spectrum, float duration, float& peak);

}  // namespace calc
