// The effective-strain iteration of a strain-compatible run: the transfer function of the soil
// column is computed again and again, each pass with the soil properties that the layers'
// curves give at the effective strain of the pass before, until that strain settles.
#pragma once

#include <cstdint>

#include "soil/soil_profile.hpp"
#include "vorten2/curve_file.hpp"
#include "vorten2/run_state.hpp"

namespace calc {

// Repeats the pass until the effective strain converges, then writes "VORTEN.TRF" and ends the
// run with stop_run. At kMaxStrainPasses passes without convergence, or earlier at a pass whose
// strain an earlier pass already had, the run ends with the failure report F6990 and
// "VORTEN.TRF" unwritten. Precondition: "VORTEN.TRF" open on unit 6 and not yet written,
// layer_count in 2..20, the working layer values as the initial ones, pass_count 0.
[[noreturn]] void run_strain_iteration(StrainRunState& state);

// One pass: the transfer function with the current soil properties, the effective strain from
// it, and the convergence test against the strain of the pass before. True when converged.
bool run_strain_pass(StrainRunState& state);

// After a pass that did not converge: its strain becomes the previous one and every soil layer
// takes the properties of its curve at that strain.
void prepare_next_pass(StrainRunState& state);

// After pass pass_count (1 .. kMaxStrainPasses - 1) did not converge: keeps its strain in
// pass_strains and tells whether an earlier pass had the same stored strain. The soil properties
// of the next pass follow from that strain alone, so the passes from there on can only repeat
// passes that did not converge.
bool strain_repeats(StrainRunState& state);

// From the amplitudes of the pass and the input spectrum: the surface displacement spectrum,
// its peak, the scaled peak displacement and the effective strain of the pass.
void estimate_effective_strain(StrainRunState& state);

// True when |effective_strain - previous_strain| / effective_strain, formed unrounded with the
// signed denominator, is strictly below `tolerance`.
bool strain_converged(float effective_strain, float previous_strain, float tolerance);

// Every soil layer I = 1 .. layer_count - 1 takes the velocity and damping that curve I gives at
// `effective_strain`, as factors on the initial values: interpolated on the first segment whose
// right point's strain exceeds the strain; where no point's strain does, the values of the
// curve's last point in position order (no extrapolation upwards). A curve with fewer than two
// points leaves the layer as it is.
void update_layer_properties(float effective_strain, const CurveTable& curves, std::int32_t layer_count,
                             const InitialLayerValues& initial, LayerTable& layers);

// Writes one TransferRecord (amplitude, phase) per frequency and closes "VORTEN.TRF".
void write_transfer_file(const StrainRunState& state);

}  // namespace calc
