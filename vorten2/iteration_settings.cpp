/*
 * Reads the three iteration settings from one record, calling at() before each file step so that a
 * failure is reported under that step's own position.
 */
#include "vorten2/iteration_settings.hpp"

#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"
#include "vorten2/positions.hpp"

namespace calc {

void read_iteration_settings(IterationSettings& settings) {
  static const RecordLayout kSettingsLayout("(3F10.3)");
  at(positions::kOpenSettings);
  open_input_file(5, "VORTEN2.INI");
  at(positions::kReadSettings);
  read_record(5, kSettingsLayout, settings.strain_ratio, settings.tolerance, settings.duration);
  at(positions::kCloseSettings);
  // Unit 5 is opened again for "VORTEN.DAT", so it is released here.
  close_file(5);
}

}  // namespace calc
