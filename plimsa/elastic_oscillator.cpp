/*
 * Gives each period its linear reference response. The circular frequency drives a closed-form
 * pass over the ground record, and that pass yields the peak displacement. Frequency and peak
 * together fill column 1 of the tables, whose strength the plastic levels later divide by their
 * reduction factors.
 */
#include "plimsa/elastic_oscillator.hpp"

#include <cmath>

#include "records/ext.hpp"
#include "records/math_functions.hpp"
#include "records/run_frame.hpp"

namespace calc {

// With first_period 0.1 and period_step 0.1, row 3 has period 0.3 and frequency 6.2832 / 0.3 =
// 20.944.
float period_circular_frequency(const SpectraInput& input, std::int32_t i) {
  return to_single(ext(6.2832f) / (ext(i - 1) * input.period_step + input.first_period));
}

float elastic_pass(const SpectraInput& input, float omega) {
  const float xi = input.damping_ratio;
  const float dt = input.time_step;
  float x = 0;
  float v = 0;
  float p = 0;
  // The step angle's sine and cosine and the decay factor are the same in
  // every step of the period; they are formed in the first step, where the
  // step forms them.
  ext sin_theta = 0;
  ext cos_theta = 0;
  ext decay = 0;
  for (std::int32_t k = 1; k <= input.sample_count; ++k) {
    const float a0 = input.ground(k);
    check_index(std::int64_t{k} + 1, 1, kAccelerationSlots);
    float slope;
    store_single(slope, (ext(input.ground(k + 1)) - input.ground(k)) / dt);
    const ext slope_term = ext(slope) / omega / omega;
    float p1;
    store_single(p1, -slope_term);
    float p0;
    // p0 + p1*t is the particular solution of x'' + 2*xi*omega*x' + omega^2*x = -(a0 + slope*t),
    // with t counted from sample k.
    store_single(p0, (((ext(xi) * slope) * 2) / omega - a0) / omega / omega);
    float c1;
    store_single(c1, ext(x) - p0);
    float c2;
    // c1 and c2 fit the free vibration to x and v at the start of the step, so both must be formed
    // before x and v are overwritten.
    store_single(c2, ((ext(c1) * (ext(xi) * omega)) + v + slope_term) / omega);
    if (k == 1) {
      const ext theta = ext(omega) * dt;
      decay = m_exp(-(ext(dt) * (ext(xi) * omega)));
      sin_theta = m_sin(theta);
      cos_theta = m_cos(theta);
    }
    store_single(x, (cos_theta * c1 + sin_theta * c2) * decay + ext(p1) * dt + p0);
    store_single(v, (-((ext(c1) * omega) * sin_theta) + (ext(c2) * omega) * cos_theta) * decay -
                        ((((ext(c1) * cos_theta + ext(c2) * sin_theta) * xi) * omega) * decay) + p1);
    if (std::fabs(x) > p) p = std::fabs(x);
  }
  return p;
}

void store_elastic_column(SpectrumTables& tables, std::int32_t i, float omega, float p) {
  tables.ductility_table.cell(i, 1) = 1.0f;
  store_single(tables.strength_table.cell(i, 1), ext(omega) * omega * p);
  tables.peak_displacement_table.cell(i, 1) = p;
}

}  // namespace calc
