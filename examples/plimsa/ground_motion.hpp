// A synthetic ground-acceleration record that looks like a strong-motion
// accelerogram, and the text of the two input files of plimsa.
//
// The record is white noise (sums of uniform numbers from a fixed-seed
// generator) shaped by a soil filter (a damped oscillator at 2.5 Hz, 60 %
// damping) and an envelope that rises over 2 s, holds until 10 s and then
// decays, scaled to the peak asked for. Only integer arithmetic and the four
// operations on doubles are used, so the same settings give the same bytes
// everywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ground_motion {

inline std::vector<double> synthetic_record(int samples, double time_step, double peak, std::uint64_t seed) {
  std::uint64_t state = seed * 2862933555777941757ULL + 3037000493ULL;
  auto uniform = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
  };
  const double filter_omega = 15.707963267948966;  // 2.5 Hz
  const double filter_damping = 0.6;
  const double decay_per_second = 0.3;
  double x = 0;
  double v = 0;
  double decay = 1;
  std::vector<double> record(static_cast<std::size_t>(std::max(samples, 0)));
  for (std::size_t k = 0; k < record.size(); ++k) {
    const double t = static_cast<double>(k) * time_step;
    const double noise = (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772;
    v += time_step *
         (-noise / time_step - 2 * filter_damping * filter_omega * v - filter_omega * filter_omega * x);
    x += time_step * v;
    const double filtered = -(2 * filter_damping * filter_omega * v + filter_omega * filter_omega * x);
    double envelope = 1;
    if (t < 2) {
      envelope = (t / 2) * (t / 2);
    } else if (t > 10) {
      decay *= 1 - decay_per_second * time_step;
      envelope = decay;
    }
    record[k] = filtered * envelope + 0.0;  // no negative zero
  }
  double largest = 0;
  for (double a : record) largest = std::max(largest, a < 0 ? -a : a);
  if (largest > 0) {
    for (double& a : record) a = a / largest * peak;
  }
  return record;
}

// "ACEL.DAT": one (E12.4) value per line, CR LF.
inline std::string acceleration_file(const std::vector<double>& record) {
  std::string text;
  char field[32];
  for (double a : record) {
    std::snprintf(field, sizeof field, "%12.4E\r\n", a);
    text += field;
  }
  return text;
}

struct RunData {
  int sample_count = 0;
  double time_step = 0;
  int period_count = 0;
  double period_step = 0;
  double first_period = 0;
  double damping_ratio = 0;
  std::vector<double> reduction_factors;
  std::vector<double> target_ductilities;
};

// "SDAT.DAT": the header (I8,F8.3,3I8,3F8.3), the factors and the target
// ductilities (20F8.3), CR LF.
inline std::string run_data_file(const RunData& run) {
  char line[128];
  std::snprintf(line, sizeof line, "%8d%8.3f%8d%8d%8d%8.3f%8.3f%8.3f\r\n", run.sample_count, run.time_step,
                static_cast<int>(run.reduction_factors.size()),
                static_cast<int>(run.target_ductilities.size()), run.period_count, run.period_step,
                run.first_period, run.damping_ratio);
  std::string text = line;
  for (const auto* values : {&run.reduction_factors, &run.target_ductilities}) {
    for (double value : *values) {
      std::snprintf(line, sizeof line, "%8.3f", value);
      text += line;
    }
    text += "\r\n";
  }
  return text;
}

// The bundled example: 30 s of motion at 0.01 s with a peak of 3.0, 30
// periods from 0.1 s to 3.0 s, 5 % damping, eight strength-reduction factors
// and a last target ductility of 4.
inline RunData example_run_data() {
  return {3000, 0.01, 30, 0.1, 0.1, 0.05, {1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0}, {2.0, 4.0}};
}
inline std::vector<double> example_record() { return synthetic_record(3000, 0.01, 3.0, 2024); }

}  // namespace ground_motion
