/*
 * Repeats a pass until the effective strain settles. A pass computes the transfer function from
 * the working layer values, turns it into a surface displacement spectrum, and derives one strain
 * from that spectrum's peak. If the strain has not settled, it selects new layer values from the
 * curves and the next pass starts. The passes communicate through the run state alone, chiefly the
 * previous strain and the working layers. The transfer file is written once, from the amplitudes
 * and phases of the converged pass.
 */
#include "vorten2/strain_iteration.hpp"

#include <algorithm>
#include <string>

#include "records/ext.hpp"
#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"
#include "soil/profile_files.hpp"
#include "soil/transfer_function.hpp"
#include "vorten2/positions.hpp"
#include "vorten2/rvt_peak.hpp"

namespace calc {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwo = 2.0f;
constexpr float kHundred = 100.0f;

// Both stops report F6990; the message text tells them apart.
[[noreturn]] void stop_unconverged(std::int32_t passes) {
  std::string message = "effective strain did not converge after " + std::to_string(passes) + " passes";
  failure_stop(RunErrorCode::F6990, message);
}

[[noreturn]] void stop_repeating(std::int32_t passes) {
  std::string message = "effective strain repeats after " + std::to_string(passes) + " passes without converging";
  failure_stop(RunErrorCode::F6990, message);
}
}  // namespace

void run_strain_iteration(StrainRunState& state) {
  for (;;) {
    // Counted before the pass runs, so the first pass is number 1 and its strain goes to index 0
    // of pass_strains.
    ++state.pass_count;
    if (run_strain_pass(state)) {
      write_transfer_file(state);
      stop_run();
    }
    at(positions::kPassBound);
    // Has to come before strain_repeats, whose index check admits pass 999 at most; pass 1000 ends
    // here.
    if (state.pass_count >= kMaxStrainPasses) stop_unconverged(state.pass_count);
    if (strain_repeats(state)) stop_repeating(state.pass_count);
    prepare_next_pass(state);
  }
}

bool run_strain_pass(StrainRunState& state) {
  at(positions::kTransferFunction);
  // The callback receives the results frequency by frequency and overwrites those of the pass
  // before.
  compute_transfer_function(state.grid, state.layers, state.layer_count, state.transfer_work,
                            [&state](std::int32_t j, float amplitude, float phase) {
                              check_index(j, 1, FrequencyTable::kCapacity);
                              state.amplitude(j) = amplitude;
                              state.phase(j) = phase;
                            });
  estimate_effective_strain(state);
  at(positions::kConvergenceTest);
  // In pass 1 the previous strain is 0, so a positive strain gives a relative change of exactly 1
  // and settles only under a tolerance above 1.
  return strain_converged(state.effective_strain, state.previous_strain, state.settings.tolerance);
}

void prepare_next_pass(StrainRunState& state) {
  state.previous_strain = state.effective_strain;
  update_layer_properties(state.effective_strain, state.curves, state.layer_count, state.initial,
                          state.layers);
}

bool strain_repeats(StrainRunState& state) {
  check_index(state.pass_count, 1, kMaxStrainPasses - 1);
  const auto earlier = state.pass_strains.begin();
  // The slot of the current pass, and also the end of the search range: pass 3 searches indexes 0
  // and 1, then stores its strain at index 2.
  const auto end = earlier + (state.pass_count - 1);
  // Exact equality is intended. Only an identical stored strain leads to identical layer values; a
  // merely close one may still settle.
  const bool repeats = std::find(earlier, end, state.effective_strain) != end;
  *end = state.effective_strain;
  return repeats;
}

void estimate_effective_strain(StrainRunState& state) {
  const FrequencyGrid& grid = state.grid;
  at(positions::kDisplacementSpectrum);
  for (std::int32_t i = 1; i <= grid.frequency_count; ++i) {
    // i times the step, not the grid formula: the two may differ in the last bit.
    float circular_frequency = to_single(ext(grid.frequency_step) * i * kPi * kTwo);
    // Dividing twice by the circular frequency turns an acceleration amplitude into a displacement
    // amplitude. The loop starts at 1, so a nonzero step keeps the divisor nonzero.
    state.surface_displacement_spectrum(i) = to_single(ext(state.amplitude(i)) * state.input_spectrum(i) /
                                                       circular_frequency / circular_frequency);
  }
  rvt_peak(grid, state.surface_displacement_spectrum, state.settings.duration, state.surface_peak);
  at(positions::kPeakDisplacement);
  // The input spectrum itself stays unscaled; the factor enters here, on the peak.
  state.peak_displacement = to_single(ext(state.scale_factor) * state.surface_peak);
  at(positions::kEffectiveStrain);
  // With a ratio of 0.65, a displacement of 2 and a thickness of 20, the strain is 0.65 * 2 / 20 /
  // 100 = 0.00065.
  state.effective_strain =
      to_single(ext(state.settings.strain_ratio) * state.peak_displacement / state.soil_thickness / kHundred);
}

bool strain_converged(float effective_strain, float previous_strain, float tolerance) {
  // A strain of 0.00105 after 0.001 changes by 0.00005, about 0.048 of the new value: settled at a
  // tolerance of 0.05, not at 0.04.
  ext change = ext(effective_strain) - previous_strain;
  if (change < 0) change = -change;
  ext relative_change = change / effective_strain;
  return relative_change < tolerance;
}

void update_layer_properties(float effective_strain, const CurveTable& curves, std::int32_t layer_count,
                             const InitialLayerValues& initial, LayerTable& layers) {
  const auto& strain = curves.curve_strain;
  const auto& ratio = curves.curve_velocity_ratio;
  const auto& damping = curves.curve_damping;
  for (std::int32_t layer = 1; layer <= layer_count - 1; ++layer) {
    at(positions::kCurveScan);
    const auto index = static_cast<std::size_t>(layer);
    // The scan begins at the curve's second point because each segment needs a left neighbour.
    // With starts 1 and 6 the curve owns points 1 to 5 and positions 2 to 5 are scanned.
    const std::int64_t first = std::int64_t{curves.curve_start[index]} + 1;
    const std::int64_t last = std::int64_t{curves.curve_start[index + 1]} - 1;
    std::int64_t position = first;
    for (; position <= last; ++position) {
      at(positions::kCurveScan);
      check_index(position, 1, CurveTable::kPointCapacity);
      const auto p = static_cast<std::size_t>(position);
      // The first point above the strain ends the scan, so strains are expected to rise along the
      // curve. A strain below the first point also lands here at the second, and the first
      // segment's line is extended downwards.
      if (!(strain[p] > effective_strain)) continue;
      check_index(position - 1, 1, CurveTable::kPointCapacity);
      const std::size_t q = p - 1;
      SoilLayer& soil = layers.layer(layer);
      at(positions::kLayerVelocity);
      // Ratios 0.9 at strain 0.001 and 0.7 at 0.003 give 0.8 at 0.002, so an initial velocity of
      // 300 becomes 240. Scaling the initial value, not the working one, keeps reductions from
      // compounding over the passes.
      soil.shear_velocity = to_single(
          ((ext(ratio[p]) - ratio[q]) / (ext(strain[p]) - strain[q]) * (ext(effective_strain) - strain[q]) +
           ratio[q]) *
          initial.initial_shear_velocity[index]);
      at(positions::kLayerDamping);
      soil.damping_percent = to_single(((ext(damping[p]) - damping[q]) / (ext(strain[p]) - strain[q]) *
                                            (ext(effective_strain) - strain[q]) +
                                        damping[q]) *
                                       initial.initial_damping_percent[index]);
      break;
    }
    // A position past the end means that no segment was taken. The second test excludes a curve
    // with a single point or none, whose layer keeps its values.
    if (position > last && first <= last) {
      // No point lies above the strain: the curve holds at its last point, not extrapolated.
      check_index(last, 1, CurveTable::kPointCapacity);
      const auto p = static_cast<std::size_t>(last);
      SoilLayer& soil = layers.layer(layer);
      at(positions::kLayerVelocity);
      soil.shear_velocity = to_single(ext(ratio[p]) * initial.initial_shear_velocity[index]);
      at(positions::kLayerDamping);
      soil.damping_percent = to_single(ext(damping[p]) * initial.initial_damping_percent[index]);
    }
  }
}

void write_transfer_file(const StrainRunState& state) {
  at(positions::kWriteTransfer);
  for (std::int32_t j = 1; j <= state.grid.frequency_count; ++j) {
    write_transfer_record(kTransferUnit, state.amplitude(j), state.phase(j));
  }
  at(positions::kCloseTransfer);
  close_file(kTransferUnit);
}

}  // namespace calc
