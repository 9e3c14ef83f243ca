/*
 * Integrates an elastic-perfectly-plastic oscillator for each strength-reduction level of a period
 * and stores its ductility, energy and peak displacement. Each sample goes to the elastic or the
 * yielding routine according to yield_state, and a step is split where yielding starts or the
 * velocity reverses. Sub-steps write trial values only; an acceptance routine, or reversal itself,
 * then adds the energy and moves the state forward, so a trial must always precede its acceptance.
 * After each level a test decides whether the remaining levels are integrated or filled in from
 * it.
 */
#include "plimsa/plastic_oscillator.hpp"

#include <cmath>

#include "plimsa/root_in_interval.hpp"
#include "plimsa/statement_positions.hpp"
#include "records/run_frame.hpp"

namespace calc {

// full_step_ is computed by factors(), which reads omega_ and xi_, so it must stay declared after
// them in the class. The results are held by reference and must outlive the level.
PlasticLevel::PlasticLevel(const SpectraInput& input, float omega, float strength, LevelResults& results)
    : omega_(omega),
      xi_(input.damping_ratio),
      dt_(input.time_step),
      strength_(strength),
      results_(results),
      full_step_(factors(input.time_step)) {}

// The factors come from putting the average-acceleration formulas for u' and v' into da +
// 2*xi*omega*dv + omega^2*du = dg and solving for da. With omega 10, xi 0.05 and h 0.02, load is
// 4, stiffness 2 and M = 0.01 + 0.01 + 1 = 1.02.
PlasticLevel::SubstepFactors PlasticLevel::factors(float h) const {
  const float w = omega_;
  SubstepFactors step{h, (ext(h) * w + ext(xi_) * 4) * w, ext(w) * w * h, 0, ext(h) * h / 4, ext(h) / 2};
  store_single(step.mass, ext(xi_) * w * h + ext(w) * w * h * h / 4 + 1);
  return step;
}

// P = g - (h*omega + xi*4)*omega*(a*h/2) - v*(omega*omega*h); M; da = P/M;
// u' = (a*2 + da)*(h*h/4) + h*v + u.
void PlasticLevel::elastic_substep(const SubstepFactors& step, ext g) {
  const float a = state.oscillator_acceleration;
  store_single(effective_load_,
               g - step.load * (ext(a) * step.h / 2) - ext(state.oscillator_velocity) * step.stiffness);
  store_single(acceleration_increment_, ext(effective_load_) / step.mass);
  store_single(trial_displacement_, (ext(a) * 2 + acceleration_increment_) * step.quarter_h2 +
                                        ext(step.h) * state.oscillator_velocity +
                                        state.oscillator_displacement);
}

// The same after a reversal, where v is 0: the velocity term of P is left out.
void PlasticLevel::elastic_substep_from_rest(const SubstepFactors& step, ext g) {
  const float a = state.oscillator_acceleration;
  store_single(effective_load_, g - step.load * (ext(a) * step.h / 2));
  store_single(acceleration_increment_, ext(effective_load_) / step.mass);
  store_single(trial_displacement_, (ext(a) * 2 + acceleration_increment_) * step.quarter_h2 +
                                        ext(step.h) * state.oscillator_velocity +
                                        state.oscillator_displacement);
}

// f' = (u' - u)*omega*omega + f
void PlasticLevel::elastic_trial_force() {
  // The change is measured from the last accepted displacement, so this must run before the
  // acceptance overwrites it.
  store_single(trial_force_, (ext(trial_displacement_) - state.oscillator_displacement) * omega_ * omega_ +
                                 state.restoring_force);
}

// da = d; u' = (a*2 + da)*(h*h/4) + h*v + u; v' = (a*2 + da)*(h/2) + v.
void PlasticLevel::yielding_substep(float h, ext d) {
  // While yielding, neither stiffness nor damping enters: the acceleration changes by exactly the
  // ground increment d.
  const float a = state.oscillator_acceleration;
  store_single(acceleration_increment_, d);
  store_single(trial_displacement_, (ext(a) * 2 + acceleration_increment_) * (ext(h) * h / 4) +
                                        ext(h) * state.oscillator_velocity + state.oscillator_displacement);
  store_single(trial_velocity_,
               (ext(a) * 2 + acceleration_increment_) * (ext(h) / 2) + state.oscillator_velocity);
}

void PlasticLevel::elastic_acceptance(const SubstepFactors& step) {
  LevelState& s = state;
  // Work is the mean of the old and new force times the displacement change: force 1 to 2 over 0.1
  // to 0.3 adds 3 * 0.2 / 2 = 0.3. It needs the old state, so it comes before the updates.
  store_single(results_.energy, (ext(trial_force_) + s.restoring_force) *
                                        (ext(trial_displacement_) - s.oscillator_displacement) / 2 +
                                    results_.energy);
  s.restoring_force = trial_force_;
  s.oscillator_displacement = trial_displacement_;
  // Uses the acceleration from the start of the sub-step, so the velocity must be updated before
  // the acceleration.
  store_single(
      s.oscillator_velocity,
      (ext(s.oscillator_acceleration) * 2 + acceleration_increment_) * step.half_h + s.oscillator_velocity);
  store_single(s.oscillator_acceleration, ext(acceleration_increment_) + s.oscillator_acceleration);
}

// The velocity is that of the yielding sub-step just formed, v', which is the
// same expression on the same values.
void PlasticLevel::yielding_acceptance() {
  LevelState& s = state;
  // The force stays constant while yielding, so the work is a plain product, taken before the
  // displacement moves.
  store_single(results_.energy,
               (ext(trial_displacement_) - s.oscillator_displacement) * s.restoring_force + results_.energy);
  s.oscillator_displacement = trial_displacement_;
  s.oscillator_velocity = trial_velocity_;
  store_single(s.oscillator_acceleration, ext(acceleration_increment_) + s.oscillator_acceleration);
}

void PlasticLevel::elastic_sample(float gk) {
  at(plimsa_position::elastic_sample);
  LevelState& s = state;
  elastic_substep(full_step_, ext(gk) - s.ground_now);
  elastic_trial_force();
  // A trial force exactly equal to the strength already counts as yielding.
  if (std::fabs(trial_force_) < strength_) {
    elastic_acceptance(full_step_);
    s.ground_now = gk;
    return;
  }
  // The force reaches the strength inside the step.
  at(plimsa_position::yield_in_step);
  const float w = omega_;
  const float v = s.oscillator_velocity;
  // The force becomes the strength with the sign of the trial. elastic_substep leaves trial_force_
  // alone, so the acceptance below stores exactly this value.
  store_single(trial_force_, ext(strength_) * (ext(trial_force_) / std::fabs(ext(trial_force_))));
  // Displacement still to go until yield: strength 2, force 1.5 and omega 10 give 0.5 / 100 =
  // 0.005.
  store_single(yield_increment_, (ext(trial_force_) - s.restoring_force) / w / w);
  // With D the yield increment and r the ground slope, setting the sub-step's displacement change
  // to D and multiplying by t^2 gives 4D + 4(xi*omega*D - v)t + (omega^2*D - 4*xi*omega*v - 2a)t^2
  // - r*t^3 = 0, whose root is the time of yield.
  store_single(event_coefficients_[0], ext(yield_increment_) * 4);
  store_single(event_coefficients_[1], (ext(xi_) * w * yield_increment_ - v) * 4);
  store_single(event_coefficients_[2],
               (ext(w) * yield_increment_ - ext(xi_) * v * 4) * w - ext(s.oscillator_acceleration) * 2);
  store_single(event_coefficients_[3], (ext(s.ground_now) - gk) / dt_);
  root_in_interval(3, event_coefficients_, dt_, event_time_);
  const ext ground_term = (ext(gk) - s.ground_now) / dt_ * event_time_;
  const SubstepFactors to_yield = factors(event_time_);
  elastic_substep(to_yield, ground_term);
  elastic_acceptance(to_yield);
  // The ground value moves to the yield instant while event_time_ still holds the time to yield;
  // the next line turns it into the time left, such as 0.02 - 0.005 = 0.015.
  store_single(s.ground_now, (ext(gk) - s.ground_now) / dt_ * event_time_ + s.ground_now);
  store_single(event_time_, ext(dt_) - event_time_);
  yielding_substep(event_time_, ext(gk) - s.ground_now);
  // A velocity that keeps its sign means no reversal; a product of zero goes to reversal as well.
  if (ext(trial_velocity_) * s.oscillator_velocity > 0) {
    if (ext(trial_velocity_) * s.restoring_force > 0) {
      yielding_acceptance();
      s.ground_now = gk;
      s.yield_state = 2;
      return;
    }
    // The velocity already points away from the strength just reached (the
    // force touches it at the end of a swing): no yielding, the rest of the
    // step stays elastic.
    const SubstepFactors rest = factors(event_time_);
    elastic_substep(rest, ext(gk) - s.ground_now);
    // Needed because trial_force_ still holds the signed strength from the yield instant.
    elastic_trial_force();
    elastic_acceptance(rest);
    s.ground_now = gk;
  } else {
    reversal(event_time_, gk);
  }
}

void PlasticLevel::yielding_sample(float gk) {
  at(plimsa_position::yielding_sample);
  LevelState& s = state;
  // yield_state stays 2 from sample to sample until reversal sets it back to 1.
  yielding_substep(dt_, ext(gk) - s.ground_now);
  if (ext(trial_velocity_) * s.oscillator_velocity > 0) {
    yielding_acceptance();
    s.ground_now = gk;
  } else {
    reversal(dt_, gk);
  }
}

// The velocity reaches zero while yielding, within an interval of length h
// that ends at sample gk; the rest of the interval is elastic, with no yield
// test.
void PlasticLevel::reversal(float h, float gk) {
  at(plimsa_position::reversal);
  LevelState& s = state;
  const float w = omega_;
  // Setting v' to 0 with da = r*t gives 2v + 2a*t + r*t^2 = 0, stored here with all signs changed.
  // For a constant ground, v 0.1 and a -5 give t = 0.2 / 10 = 0.02.
  store_single(event_coefficients_[0], ext(-s.oscillator_velocity) * 2);
  store_single(event_coefficients_[1], -(ext(s.oscillator_acceleration) * 2));
  store_single(event_coefficients_[2], (ext(s.ground_now) - gk) / h);
  root_in_interval(2, event_coefficients_, h, reversal_time_);
  const float t = reversal_time_;
  store_single(acceleration_increment_, (ext(gk) - s.ground_now) / h * t);
  store_single(trial_displacement_,
               (ext(s.oscillator_acceleration) * 2 + acceleration_increment_) * (ext(t) * t / 4) +
                   ext(t) * s.oscillator_velocity + s.oscillator_displacement);
  // Ductility is the displacement over the yield displacement strength / omega^2: 0.06 with
  // strength 2 and omega 10 gives 0.06 / 0.02 = 3. It starts at 1.0, so smaller ratios leave both
  // ductility and peak unchanged.
  const ext ratio = ext(std::fabs(trial_displacement_)) / strength_ * w * w;
  if (ratio > results_.ductility) {
    store_single(results_.ductility, ratio);
    results_.peak_displacement = std::fabs(trial_displacement_);
  }
  store_single(results_.energy,
               (ext(trial_displacement_) - s.oscillator_displacement) * s.restoring_force + results_.energy);
  s.oscillator_displacement = trial_displacement_;
  // Set to exactly 0, which elastic_substep_from_rest relies on when it drops the velocity term.
  s.oscillator_velocity = 0;
  store_single(s.oscillator_acceleration, ext(acceleration_increment_) + s.oscillator_acceleration);
  store_single(s.ground_now, (ext(gk) - s.ground_now) / h * t + s.ground_now);
  store_single(reversal_time_, ext(h) - reversal_time_);
  // Taken after ground_now has moved to the reversal instant, so it covers only the remaining part
  // of the interval.
  const ext ground_term = ext(gk) - s.ground_now;
  const SubstepFactors rest = factors(reversal_time_);
  elastic_substep_from_rest(rest, ground_term);
  elastic_trial_force();
  elastic_acceptance(rest);
  s.ground_now = gk;
  s.yield_state = 1;
}

void plastic_level_pass(const SpectraInput& input, SpectrumTables& tables, std::int32_t i, std::int32_t j,
                        float omega) {
  at(plimsa_position::level_start);
  const std::int64_t column = std::int64_t{j} + 1;
  tables.energy_table.cell(i, column) = 0;
  tables.ductility_table.cell(i, column) = 1.0f;
  check_index(j, 1, kReductionFactorSlots);
  store_single(tables.strength_table.cell(i, column),
               ext(tables.strength_table.cell(i, 1)) / input.reduction_factor(j));
  const float strength = tables.strength_table.cell(i, column);
  // Without samples the row keeps energy 0, ductility 1.0 and the strength just stored.
  if (input.sample_count < 1) return;

  LevelResults results{1.0f, 0, tables.peak_displacement_table.cell(i, column)};
  PlasticLevel level(input, omega, strength, results);
  for (std::int32_t k = 1; k <= input.sample_count; ++k) {
    check_index(k, 1, kAccelerationSlots);
    level.run_sample(input.ground(k));
  }
  tables.ductility_table.cell(i, column) = results.ductility;
  tables.energy_table.cell(i, column) = results.energy;
  tables.peak_displacement_table.cell(i, column) = results.peak_displacement;
}

bool complete_remaining_levels(const SpectraInput& input, SpectrumTables& tables, std::int32_t i,
                               std::int32_t j) {
  at(plimsa_position::early_completion);
  check_index_two_step(input.target_ductility_count, 1, kTargetDuctilitySlots);
  const float last_target = input.target_ductility(input.target_ductility_count);
  const std::int64_t column = std::int64_t{j} + 1;
  const float ductility = tables.ductility_table.cell(i, column);
  if (!(ductility > last_target && input.reduction_factor(j) >= last_target)) return false;
  for (std::int32_t l = j + 1; l <= input.level_count; ++l) {
    const std::int64_t later = std::int64_t{l} + 1;
    // These levels are not integrated; their ductility is a filler that rises by 1 per level. If
    // level 3 ends at 7.5, level 4 gets 12.5 and level 5 gets 13.5. Strength is still computed
    // from each level's own factor.
    tables.ductility_table.cell(i, later) = to_single(ext(ductility) + l + 1.0L);
    tables.energy_table.cell(i, later) = tables.energy_table.cell(i, column);
    check_index(l, 1, kReductionFactorSlots);
    tables.strength_table.cell(i, later) =
        to_single(ext(tables.strength_table.cell(i, 1)) / input.reduction_factor(l));
    tables.peak_displacement_table.cell(i, later) = tables.peak_displacement_table.cell(i, column);
  }
  return true;
}

void plastic_levels(const SpectraInput& input, SpectrumTables& tables, std::int32_t i, float omega) {
  for (std::int32_t j = 1; j <= input.level_count; ++j) {
    plastic_level_pass(input, tables, i, j, omega);
    // The test reads the ductility just stored for level j, and stopping here keeps later passes
    // from overwriting the filled cells.
    if (complete_remaining_levels(input, tables, i, j)) break;
  }
}

}  // namespace calc
