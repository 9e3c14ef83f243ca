/*
 * Moves soil profile data and computed results between fixed-column records and typed values, on a
 * unit number the caller supplies. Each reader or writer passes its values in column order
 * together with a layout that is built on first use and then kept for the run.
 */
#include "soil/profile_files.hpp"

#include "records/fixed_column_io.hpp"

namespace calc {

namespace {

const RecordLayout& header_layout() {
  static const RecordLayout layout("(F10.3,2I10)");
  return layout;
}
const RecordLayout& header_with_target_layout() {
  static const RecordLayout layout("(F10.3,2I10,F10.3)");
  return layout;
}
// LayerRecords and SpectrumRecords.
const RecordLayout& profile_values_layout() {
  // Three decimals are implied when a field has no point: 1800 reads as 1.8, but 1800. reads as
  // 1800.
  static const RecordLayout layout("(8F10.3)");
  return layout;
}
const RecordLayout& curve_file_name_layout() {
  static const RecordLayout layout("(A80)");
  return layout;
}
const RecordLayout& transfer_layout() {
  static const RecordLayout layout("(8F10.4)");
  return layout;
}

}  // namespace

ProfileHeaderRecord read_profile_header(int unit) {
  ProfileHeaderRecord header;
  read_record(unit, header_layout(), header.max_frequency, header.frequency_count, header.layer_count);
  return header;
}

ProfileHeaderRecord read_profile_header_with_target(int unit) {
  ProfileHeaderRecord header;
  read_record(unit, header_with_target_layout(), header.max_frequency, header.frequency_count,
              header.layer_count, header.target_peak_acceleration);
  return header;
}

SoilLayer read_layer_record(int unit) {
  SoilLayer layer;
  // Argument order is column order, so swapping two would silently exchange their values; the last
  // four fields stay unused.
  read_record(unit, profile_values_layout(), layer.shear_velocity, layer.unit_weight, layer.thickness,
              layer.damping_percent);
  return layer;
}

CurveFileName read_curve_file_name_record(int unit) {
  CurveFileName name;
  // Positions the read does not store into stay blank.
  name.fill(' ');
  read_record(unit, curve_file_name_layout(), TextField{name.data(), static_cast<int>(name.size())});
  return name;
}

float read_spectrum_record(int unit) {
  float value = 0;
  read_record(unit, profile_values_layout(), value);
  return value;
}

void write_transfer_record(int unit, float amplitude, float phase) {
  write_record(unit, transfer_layout(), {amplitude, phase});
}

// Sharing the transfer layout keeps the amplitude in columns 1 to 10, with four decimals.
void write_amplitude_record(int unit, float amplitude) { write_record(unit, transfer_layout(), {amplitude}); }

}  // namespace calc
