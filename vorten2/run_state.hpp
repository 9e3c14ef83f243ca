// Everything a strain-compatible run holds, from the first file read to the last record
// written: one static instance per run, zero when the run starts, nothing allocated.
#pragma once

#include <array>
#include <cstdint>

#include "soil/profile_files.hpp"
#include "soil/soil_profile.hpp"
#include "soil/transfer_function.hpp"
#include "vorten2/curve_file.hpp"
#include "vorten2/frequency_table.hpp"
#include "vorten2/iteration_settings.hpp"

namespace calc {

// The velocity and damping of every layer as read, indexed 1..20 like the layer table (slot 0
// is never used). The strain iteration scales them by the curves and never changes them.
struct InitialLayerValues {
  std::array<float, LayerTable::kCapacity + 1> initial_shear_velocity{};
  std::array<float, LayerTable::kCapacity + 1> initial_damping_percent{};
};

// Passes after which a strain that has not settled ends the run with a failure report. A
// converging profile needs a few tens of passes at most.
inline constexpr std::int32_t kMaxStrainPasses = 1000;

struct StrainRunState {
  // Inputs.
  IterationSettings settings;
  FrequencyGrid grid;
  std::int32_t layer_count = 0;  // the half-space included
  float target_peak_acceleration = 0;
  LayerTable layers;  // shear_velocity and damping_percent are the working values of the pass
  InitialLayerValues initial;
  float soil_thickness = 0;
  CurveFileName curve_file_name{};
  FrequencyTable input_spectrum;
  float input_peak = 0;
  float scale_factor = 0;
  CurveTable curves;

  // Strain iteration.
  float previous_strain = 0;
  FrequencyTable amplitude;
  FrequencyTable phase;
  FrequencyTable surface_displacement_spectrum;
  float surface_peak = 0;
  float peak_displacement = 0;
  float effective_strain = 0;
  std::int32_t pass_count = 0;
  // effective_strain of every pass that did not converge, pass k at index k - 1.
  std::array<float, kMaxStrainPasses> pass_strains{};
  TransferWork transfer_work;
};

}  // namespace calc
