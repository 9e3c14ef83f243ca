/*
 * Turns the lines of the two motion files into the fields of SpectraInput, each reader handing its
 * unit and a fixed layout to read_record. The position in the file is the only link between calls,
 * so the run data must be read in file order: header or sample count, then factors, then target
 * ductilities. The two value lists share one bounded reader.
 */
#include "motion/motion_records.hpp"

#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"

namespace calc {

namespace {

const RecordLayout& header_layout() {
  static const RecordLayout layout("(I8,F8.3,3I8,3F8.3)");
  return layout;
}

const RecordLayout& sample_count_layout() {
  static const RecordLayout layout("(I8)");
  return layout;
}

const RecordLayout& value_list_layout() {
  static const RecordLayout layout("(20F8.3)");
  return layout;
}

// The static local builds the layout on the first call only, which matters here because this one
// is used for every sample.
const RecordLayout& acceleration_layout() {
  static const RecordLayout layout("(E12.4)");
  return layout;
}

// Reads a counted run of reals into the first max(count, 0) of `slots`,
// ending the run before the read when the count exceeds them.
template <std::size_t N>
void read_value_list(int unit, std::array<float, N>& slots, std::int32_t count) {
  // The capacity is cast to signed so that a negative count compares as negative; against the
  // unsigned N, -1 would become huge and end the run.
  if (count > static_cast<std::int32_t>(N)) error_stop(RunErrorCode::F6096, ReportOperation::index_check);
  read_record(unit, value_list_layout(), CountedRun{slots.data(), count});
}

}  // namespace

void read_motion_header(SpectraInput& input, int unit) {
  // The arguments follow the layout's order: integer, real, three integers, three reals.
  read_record(unit, header_layout(), input.sample_count, input.time_step, input.level_count,
              input.target_ductility_count, input.period_count, input.period_step, input.first_period,
              input.damping_ratio);
}

std::int32_t read_sample_count(int unit) {
  std::int32_t sample_count = 0;
  read_record(unit, sample_count_layout(), sample_count);
  return sample_count;
}

void read_reduction_factors(SpectraInput& input, std::int32_t level_count, int unit) {
  read_value_list(unit, input.reduction_factors, level_count);
}

void read_target_ductilities(SpectraInput& input, std::int32_t target_ductility_count, int unit) {
  read_value_list(unit, input.target_ductilities, target_ductility_count);
}

float read_acceleration_sample(int unit) {
  float value = 0;
  read_record(unit, acceleration_layout(), value);
  return value;
}

void read_ground_acceleration(SpectraInput& input, std::int32_t sample_count, int unit) {
  for (std::int32_t k = 1; k <= sample_count; ++k) {
    // Unlike the value lists, the count is not tested up front: with 30001, the first 30000
    // samples are stored before the run ends.
    check_index(k, 1, kAccelerationSlots);
    input.ground_acceleration[static_cast<std::size_t>(k - 1)] = read_acceleration_sample(unit);
  }
}

}  // namespace calc
