/*
 * Drives the whole calculation from opening the files to the stop line. The inputs are read once
 * into static storage; then each period is carried through the linear pass, the strength-reduction
 * levels and the writing of its rows before the next one begins. The tables are shared by these
 * steps, which pass results to each other through row i. Each at() call sets the position for the
 * statement after it, so the two must be moved together.
 */
#include "plimsa/inelastic_spectra_run.hpp"

#include <cstdint>

#include "motion/motion_records.hpp"
#include "plimsa/elastic_oscillator.hpp"
#include "plimsa/plastic_oscillator.hpp"
#include "plimsa/spectrum_tables.hpp"
#include "plimsa/statement_positions.hpp"
#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"

namespace calc {

namespace {

// All data of a run lives for the whole run.
SpectraInput input;
SpectrumTables tables;

}  // namespace

void inelastic_spectra_main(int argc, char** argv) {
  namespace pos = plimsa_position;
  start_run("plimsa", argc, argv);

  at(pos::notice);
  console_notice({
      "",
      "",
      "",
      "     SE ESTAN CALCULANDO LOS ESPECTROS INELASTICOS...",
      "",
      "              CUANDO TERMINE EL CALCULO",
      "            CIERRE LA VENTANA DOS Window",
      "",
      "",
      "",
  });

  at(pos::open_acceleration);
  open_input_file(kAccelerationUnit, "ACEL.DAT");
  at(pos::open_run_data);
  open_input_file(kRunDataUnit, "SDAT.DAT");
  at(pos::open_ductility);
  open_output_file(kDuctilityUnit, "UMAX.SAL");
  at(pos::open_energy);
  open_output_file(kEnergyUnit, "HE.SAL");
  at(pos::open_strength);
  open_output_file(kStrengthUnit, "R.SAL");
  at(pos::open_displacement);
  open_output_file(kDisplacementUnit, "XMAX.SAL");

  at(pos::read_header);
  // The header comes first because the three reads below take their counts from input.
  read_motion_header(input);
  at(pos::read_factors);
  read_reduction_factors(input, input.level_count);
  at(pos::read_ductilities);
  read_target_ductilities(input, input.target_ductility_count);
  at(pos::read_record);
  read_ground_acceleration(input, input.sample_count);

  for (std::int32_t i = 1; i <= input.period_count; ++i) {
    at(pos::circular_frequency);
    const float omega = period_circular_frequency(input, i);
    at(pos::elastic_pass);
    const float peak = elastic_pass(input, omega);
    at(pos::elastic_column);
    // Column 1 must be stored before the levels run, since each level's strength is this column's
    // strength divided by its factor.
    store_elastic_column(tables, i, omega, peak);
    plastic_levels(input, tables, i, omega);
    at(pos::write_rows);
    write_spectrum_rows(tables, i, input.level_count);
  }

  at(pos::close_files);
  close_file(kAccelerationUnit);
  close_file(kRunDataUnit);
  close_file(kDuctilityUnit);
  close_file(kEnergyUnit);
  close_file(kStrengthUnit);
  close_file(kDisplacementUnit);
  at(pos::stop);
  // This call has to be the last one: the function is declared noreturn and must not reach its
  // closing brace.
  stop_run();
}

}  // namespace calc
