// Statement positions of a plimsa run, shown in the location part of a
// report: one number per step of the run that can fail.
#pragma once

namespace calc::plimsa_position {

enum : int {
  notice = 10,
  open_acceleration = 20,  // "ACEL.DAT"
  open_run_data = 21,      // "SDAT.DAT"
  open_ductility = 22,     // "UMAX.SAL"
  open_energy = 23,        // "HE.SAL"
  open_strength = 24,      // "R.SAL"
  open_displacement = 25,  // "XMAX.SAL"
  read_header = 30,
  read_factors = 31,
  read_ductilities = 32,
  read_record = 33,
  circular_frequency = 40,
  elastic_pass = 41,
  elastic_column = 42,
  level_start = 50,
  elastic_sample = 51,
  yield_in_step = 52,
  yielding_sample = 53,
  reversal = 54,
  early_completion = 55,
  write_rows = 60,
  close_files = 70,
  stop = 80,
};

}  // namespace calc::plimsa_position
