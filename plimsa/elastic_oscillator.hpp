// The period grid and the linear oscillator of every period: a damped
// single-degree-of-freedom oscillator stepped in closed form under a ground
// acceleration that is linear between consecutive samples.
#pragma once

#include <cstdint>

#include "motion/motion_records.hpp"
#include "plimsa/spectrum_tables.hpp"

namespace calc {

// Circular frequency of period i: 6.2832 divided by
// (i - 1) * period_step + first_period (the period itself is never stored).
float period_circular_frequency(const SpectraInput& input, std::int32_t i);

// Runs the linear oscillator from rest over samples 1 to sample_count (the
// last step ramps down to the 0 held in the slot after the last sample) and
// returns its largest |displacement| at the step ends. The slot after a step
// is checked (F6096), so 30000 samples stop in the last step.
float elastic_pass(const SpectraInput& input, float omega);

// Column 1 of row i: ductility 1.0, strength omega*omega*p, peak displacement
// p; the energy cell stays 0. A row beyond the tables stops with F6096.
void store_elastic_column(SpectrumTables& tables, std::int32_t i, float omega, float p);

}  // namespace calc
