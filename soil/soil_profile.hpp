// The soil profile of a run: the layer table and the frequency grid that the
// transfer function of the soil column works on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace calc {

// The values of one layer: as read from its LayerRecord and as kept in the
// layer table. For the half-space the thickness is never used.
struct SoilLayer {
  float shear_velocity = 0;
  float unit_weight = 0;  // the density is unit_weight / 9.81
  float thickness = 0;
  float damping_percent = 0;
};

// The layers of the profile, numbered from 1 (the top layer) to layer_count
// (the half-space); layers 1 .. layer_count - 1 are the soil layers.
//
// The table holds only what the transfer function reads. A program that keeps
// further values per layer (the strain iteration keeps the initial velocity
// and damping of each layer) keeps them beside the table.
class LayerTable {
 public:
  static constexpr int kCapacity = 20;

  // Layer i, 1 <= i <= kCapacity. The callers test i against the capacity
  // (check_index) before they store a layer that they read from the file.
  SoilLayer& layer(int i) { return layers_[static_cast<std::size_t>(i - 1)]; }
  const SoilLayer& layer(int i) const { return layers_[static_cast<std::size_t>(i - 1)]; }

 private:
  std::array<SoilLayer, kCapacity> layers_{};
};

// The even frequency grid: frequency j (j = 1 .. frequency_count) is
// j * frequency_step, so the grid starts one step above zero and ends at
// max_frequency (up to rounding). The members lie together in this order.
struct FrequencyGrid {
  float first_frequency = 0;  // equal to frequency_step
  float max_frequency = 0;
  std::int32_t frequency_count = 0;
  float frequency_step = 0;
};

// frequency_step = max_frequency / frequency_count (rounded once), then
// first_frequency = frequency_step. A frequency_count of 0 traps: divide by 0,
// or invalid operation when max_frequency is 0 as well.
FrequencyGrid make_frequency_grid(float max_frequency, std::int32_t frequency_count);

// Frequency of index j: (j - 1) * frequency_step + first_frequency, rounded once.
float grid_frequency(const FrequencyGrid& grid, std::int32_t j);

}  // namespace calc
