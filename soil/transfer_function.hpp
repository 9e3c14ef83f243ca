// The transfer function of a horizontally layered soil column on a damped
// elastic half-space, for vertically incident shear waves: for every frequency
// of the grid, the amplitude and the phase of the ratio of the ground-surface
// motion to the motion of a rock outcrop.
//
// Arithmetic: every assignment below (numbered as in the comments of the
// .cpp file) is formed in extended precision, operations left to right as
// written, and rounded once to single precision when it is stored; a complex
// value is rounded part by part. Complex quotients are the textbook formula
// without scaling. No value is tested: a fault ends the run where it arises
// (square root of a negative number for |damping_percent| > 100, 0/0 for a
// zero thickness, velocity or unit weight, overflow of a stored value).
//
// Statement positions: while it runs, the computation keeps
// calc::statement_position at kTransferPositionBase + the number of its step
// (2 to 22), so that a report names the failing step. The programs number
// their own statements outside kTransferPositionBase + 1 .. + 23.
//
// Use:
//   static TransferWork work;   // fixed storage of the run
//   compute_transfer_function(grid, layers, layer_count, work,
//                             [](std::int32_t j, float amplitude, float phase) { ... });
// The receiver gets frequency j before frequency j + 1 is computed.
#pragma once

#include <array>
#include <cstdint>

#include "records/math_functions.hpp"
#include "soil/soil_profile.hpp"

namespace calc {

inline constexpr int kTransferPositionBase = 100;

// A 2x2 matrix of stored complex numbers, elements (row, column), 1..2 each.
struct LayerMatrix {
  std::array<scomplex, 4> element{};
  scomplex& operator()(int row, int column) {
    return element[static_cast<std::size_t>(2 * row + column - 3)];
  }
  const scomplex& operator()(int row, int column) const {
    return element[static_cast<std::size_t>(2 * row + column - 3)];
  }
};

// The values derived from the profile, held by the calling program for the
// whole run. Arrays are indexed by soil layer m - 1 (m = 1 .. layer_count - 1).
struct TransferWork {
  // Once per call (compute_layer_properties).
  float incidence_angle = 0;  // always 0
  std::int32_t soil_layer_count = 0;
  std::array<scomplex, LayerTable::kCapacity> complex_modulus{};
  std::array<scomplex, LayerTable::kCapacity> complex_velocity{};
  scomplex base_complex_modulus{};
  scomplex base_complex_velocity{};
  scomplex conj_base_complex_velocity{};
  // Per frequency.
  float frequency = 0;
  float circular_frequency = 0;
  scomplex horizontal_wavenumber{};
  scomplex base_wavenumber{};
  scomplex layer_wavenumber{};      // of the soil layer at hand
  scomplex wavenumber_thickness{};  // of the soil layer at hand
  std::array<LayerMatrix, LayerTable::kCapacity> layer_matrix{};
  LayerMatrix column_matrix{};
  scomplex outcrop_ratio{};  // twice the surface-to-outcrop ratio
  float amplitude = 0;
  float phase = 0;  // radians, -pi .. pi
};

// The result of compute_outcrop_ratio.
struct OutcropRatio {
  scomplex outcrop_ratio;
  float amplitude;
  float phase;
};

// Complex modulus and complex velocity of every layer: the half-space first,
// then the soil layers from the top; then the conjugated half-space velocity.
// layer_count in 2 .. LayerTable::kCapacity.
void compute_layer_properties(const LayerTable& layers, std::int32_t layer_count, TransferWork& work);

// Frequency, circular frequency and the wavenumbers of the half-space for
// frequency index j.
void set_frequency(const FrequencyGrid& grid, std::int32_t j, TransferWork& work);

// The 2x2 transfer matrix of every soil layer for one frequency.
void build_layer_matrices(float circular_frequency, scomplex horizontal_wavenumber, const LayerTable& layers,
                          TransferWork& work);

// column_matrix = layer_matrix(N-1) * ... * layer_matrix(1), formed from the
// deepest soil layer up, each element's sum stored after each term.
void multiply_layer_matrices(TransferWork& work);

// The outcrop ratio of the column matrix, its amplitude (half its modulus) and phase.
OutcropRatio compute_outcrop_ratio(const LayerMatrix& column_matrix, scomplex base_complex_modulus,
                                   scomplex base_wavenumber);

// Steps 7 to 22 for frequency index j: sets work.amplitude and work.phase.
void compute_frequency(const FrequencyGrid& grid, const LayerTable& layers, std::int32_t j,
                       TransferWork& work);

// For j = 1 .. grid.frequency_count in ascending order (none when the count
// is below 1): computes frequency j and calls receive(j, amplitude, phase)
// before it computes j + 1. layer_count in 2 .. LayerTable::kCapacity (the
// callers treat a profile without soil layers themselves). Reads the grid and
// the table and changes neither.
template <typename Receiver>
void compute_transfer_function(const FrequencyGrid& grid, const LayerTable& layers, std::int32_t layer_count,
                               TransferWork& work, Receiver&& receive) {
  compute_layer_properties(layers, layer_count, work);
  for (std::int64_t j = 1; j <= grid.frequency_count; ++j) {
    auto index = static_cast<std::int32_t>(j);
    compute_frequency(grid, layers, index, work);
    receive(index, work.amplitude, work.phase);
  }
}

}  // namespace calc
