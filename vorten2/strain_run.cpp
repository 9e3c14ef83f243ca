/*
 * Drives a run from its input files to the transfer file. The settings come first because the
 * duration is needed to scale the input motion; the site data supply the grid, layers, spectrum
 * and curve-file name that the later steps use. All results pass through the one run state. A
 * column holding only the half-space gets a constant amplitude, any deeper one goes to the strain
 * iteration, and both paths end the run themselves.
 */
#include "vorten2/strain_run.hpp"

#include <string_view>

#include "records/ext.hpp"
#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"
#include "soil/profile_files.hpp"
#include "vorten2/curve_file.hpp"
#include "vorten2/iteration_settings.hpp"
#include "vorten2/positions.hpp"
#include "vorten2/rvt_peak.hpp"
#include "vorten2/strain_iteration.hpp"

namespace calc {

namespace {

void write_notice() {
  at(positions::kWriteNotice);
  console_notice({
      "",
      "",
      "",
      "             SE ESTA CALCULANDO LA FUNCION",
      "          DE TRANSFERENCIA NO LINEAL DEL SUELO",
      "",
      "        ESTE PROCESO PUEDE TARDAR ALGO DE TIEMPO",
      "                CUANDO TERMINE EL CALCULO",
      "              CIERRE LA VENTANA DOS Window",
      "",
      "",
      "",
  });
}

// A column without soil layers moves with the outcrop: amplitude 1 at every frequency.
[[noreturn]] void write_unit_transfer_function(const StrainRunState& state) {
  // These records carry an amplitude alone, while the strain iteration writes amplitude and phase.
  at(positions::kWriteUnitRecords);
  for (std::int32_t j = 1; j <= state.grid.frequency_count; ++j) write_amplitude_record(kTransferUnit, 1.0f);
  stop_run();
}

}  // namespace

void read_site_data(StrainRunState& state) {
  at(positions::kOpenProfile);
  open_input_file(kProfileUnit, kProfileFileName);
  at(positions::kOpenTransfer);
  open_output_file(kTransferUnit, kTransferFileName);
  state.soil_thickness = 0;

  at(positions::kReadHeader);
  const ProfileHeaderRecord header = read_profile_header_with_target(kProfileUnit);
  state.grid.max_frequency = header.max_frequency;
  state.grid.frequency_count = header.frequency_count;
  state.layer_count = header.layer_count;
  state.target_peak_acceleration = header.target_peak_acceleration;

  for (std::int32_t i = 1; i <= state.layer_count; ++i) {
    at(positions::kReadLayer);
    // Tested before the record is read, so a layer count above the table's capacity stops the run
    // before anything is stored out of range.
    check_index(i, 1, LayerTable::kCapacity);
    const SoilLayer read = read_layer_record(kProfileUnit);
    const auto index = static_cast<std::size_t>(i);
    state.initial.initial_shear_velocity[index] = read.shear_velocity;
    state.initial.initial_damping_percent[index] = read.damping_percent;
    state.layers.layer(i) = read;  // the working values start as the initial ones
    at(positions::kSumThickness);
    state.soil_thickness = to_single(ext(read.thickness) + state.soil_thickness);
  }

  // The half-space's thickness went through the running sum: its rounding stays in the result.
  at(positions::kSoilThickness);
  // The last layer is the half-space and must exist, so a layer count of 0 cannot pass.
  // Thicknesses 5, 10 and 3 sum to 18, and taking off the last leaves 15.
  check_index_two_step(state.layer_count, 1, LayerTable::kCapacity);
  state.soil_thickness =
      to_single(ext(state.soil_thickness) - state.layers.layer(state.layer_count).thickness);

  at(positions::kFrequencyStep);
  // Replaces the two grid values set from the header by the complete grid, including the step and
  // first frequency that the moments need.
  state.grid = make_frequency_grid(header.max_frequency, header.frequency_count);
  state.previous_strain = 0;

  at(positions::kReadCurveFileName);
  // The file is read in sequence: the name record stands between the layers and the spectrum, so
  // these reads cannot change places.
  state.curve_file_name = read_curve_file_name_record(kProfileUnit);

  for (std::int32_t j = 1; j <= state.grid.frequency_count; ++j) {
    at(positions::kReadSpectrum);
    check_index(j, 1, FrequencyTable::kCapacity);
    state.input_spectrum(j) = read_spectrum_record(kProfileUnit);
  }

  at(positions::kCloseProfile);
  close_file(kProfileUnit);
}

void scale_input_spectrum(StrainRunState& state) {
  rvt_peak(state.grid, state.input_spectrum, state.settings.duration, state.input_peak);
  at(positions::kScaleFactor);
  // A target of 0.3 against an input peak of 0.15 gives a factor of 2.
  state.scale_factor = to_single(ext(state.target_peak_acceleration) / state.input_peak);
}

void nonlinear_transfer_main(StrainRunState& state) {
  write_notice();
  read_iteration_settings(state.settings);
  read_site_data(state);
  scale_input_spectrum(state);
  // The half-space has no curve, hence one fewer than the layers. The call precedes the test
  // below, so it is also made for a column without soil layers, with a count of 0.
  read_curve_file(std::string_view(state.curve_file_name.data(), state.curve_file_name.size()),
                  state.layer_count - 1, state.curves);
  if (state.layer_count <= 1) write_unit_transfer_function(state);
  run_strain_iteration(state);
}

}  // namespace calc
