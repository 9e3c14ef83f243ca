// The elastic-perfectly-plastic oscillator of every strength-reduction level:
// constant-average-acceleration integration in increments, one step per
// sample, split at the instants where the restoring force reaches the
// strength and where the velocity reverses while yielding.
#pragma once

#include <cstdint>

#include "motion/motion_records.hpp"
#include "plimsa/spectrum_tables.hpp"
#include "records/ext.hpp"

namespace calc {

// The oscillator of the level being integrated, at the current time.
struct LevelState {
  float oscillator_displacement = 0;  // u, relative to the ground
  float oscillator_velocity = 0;      // v
  float oscillator_acceleration = 0;  // a
  float restoring_force = 0;          // f, +-strength while yielding
  float ground_now = 0;               // g0, ground acceleration at the current time
  std::int32_t yield_state = 1;       // 1 elastic, 2 yielding
};

// The results of one level while it is integrated: its cells of the
// ductility, energy and peak-displacement tables.
struct LevelResults {
  float ductility = 1.0f;
  float energy = 0;
  float peak_displacement = 0;
};

// One level of one period, sample by sample.
class PlasticLevel {
 public:
  PlasticLevel(const SpectraInput& input, float omega, float strength, LevelResults& results);

  // Sample k with its ground acceleration gk: an elastic sample in state 1, a
  // yielding sample in state 2.
  void run_sample(float gk) {
    if (state.yield_state == 1) {
      elastic_sample(gk);
    } else {
      yielding_sample(gk);
    }
  }
  void elastic_sample(float gk);
  void yielding_sample(float gk);

  LevelState state;

 private:
  // The parts of an elastic sub-step that depend on its length h only.
  struct SubstepFactors {
    float h;
    ext load;        // (h*omega + xi*4)*omega
    ext stiffness;   // omega*omega*h
    float mass;      // M
    ext quarter_h2;  // h*h/4
    ext half_h;      // h/2
  };
  SubstepFactors factors(float h) const;

  // The elastic step of every sample: kept inline in the sample, so that the
  // ground term stays on the x87 stack instead of travelling through memory.
  [[gnu::always_inline]] inline void elastic_substep(const SubstepFactors& step, ext g);
  void elastic_substep_from_rest(const SubstepFactors& step, ext g);
  [[gnu::always_inline]] inline void elastic_trial_force();
  void yielding_substep(float h, ext d);
  [[gnu::always_inline]] inline void elastic_acceptance(const SubstepFactors& step);
  void yielding_acceptance();
  void reversal(float h, float gk);

  const float omega_;
  const float xi_;
  const float dt_;
  const float strength_;
  LevelResults& results_;
  const SubstepFactors full_step_;

  // Working values of the current sample.
  float trial_displacement_ = 0;
  float trial_velocity_ = 0;
  float trial_force_ = 0;
  float effective_load_ = 0;
  float acceleration_increment_ = 0;
  float yield_increment_ = 0;
  float event_coefficients_[4] = {0, 0, 0, 0};
  float event_time_ = 0;
  float reversal_time_ = 0;
};

// For j = 1 to level_count: plastic_level_pass, then the early-completion
// test, which may end the loop.
void plastic_levels(const SpectraInput& input, SpectrumTables& tables, std::int32_t i, float omega);

// Starts level j of period i (energy 0, ductility 1.0, strength = column 1 /
// factor j) and integrates it over samples 1 to sample_count; fills the cells
// (i, j + 1). Column 16 stops with F6096.
void plastic_level_pass(const SpectraInput& input, SpectrumTables& tables, std::int32_t i, std::int32_t j,
                        float omega);

// The early-completion test after level j, against the last target ductility
// (its slot is checked: F6099 below -32768, else F6096 outside 1..10). When
// the ductility of level j exceeds it and factor j is at least it, fills the
// later levels of row i and returns true (the level loop ends).
bool complete_remaining_levels(const SpectraInput& input, SpectrumTables& tables, std::int32_t i,
                               std::int32_t j);

}  // namespace calc
