/*
 * Reads the curve file front to back into one table: the number of curves, a curve number per soil
 * layer, then each curve with its points. The points of successive curves lie end to end in shared
 * arrays, and curve_start marks where each curve begins. Each at() call precedes the step it
 * labels, so that a failure report names that step.
 */
#include "vorten2/curve_file.hpp"

#include "records/ext.hpp"
#include "records/fixed_column_io.hpp"
#include "records/math_functions.hpp"
#include "records/run_frame.hpp"
#include "vorten2/positions.hpp"

namespace calc {

namespace {
constexpr int kCurveUnit = 5;
}

void read_curve_file(std::string_view curve_file_name, std::int32_t soil_layer_count, CurveTable& curves) {
  static const RecordLayout kCurveCountLayout("(8I10)");
  static const RecordLayout kLayerCurveLayout("(2I10)");
  static const RecordLayout kPointCountLayout("(I10)");
  static const RecordLayout kPointLayout("(3F10.3)");

  at(positions::kOpenCurveFile);
  open_input_file(kCurveUnit, curve_file_name);

  at(positions::kReadCurveCount);
  read_record(kCurveUnit, kCurveCountLayout, curves.curve_count);

  for (std::int32_t i = 1; i <= soil_layer_count; ++i) {
    // The curve number goes to the entry that the layer number just read names.
    at(positions::kReadLayerCurve);
    // Read field by field, since the first number picks the entry that receives the second and
    // must pass its range check before it serves as index.
    RecordReader record(kCurveUnit, kLayerCurveLayout);
    std::int32_t layer_number = 0;
    record.read(layer_number);
    check_index_two_step(layer_number, 1, CurveTable::kLayerCapacity);
    record.read(curves.layer_curve[static_cast<std::size_t>(layer_number)]);
    record.end();
  }

  curves.curve_start[1] = 1;
  for (std::int32_t c = 1; c <= curves.curve_count; ++c) {
    at(positions::kReadPointCount);
    std::int32_t point_count = 0;
    read_record(kCurveUnit, kPointCountLayout, point_count);

    at(positions::kCurveStart);
    check_index(c + 1, 1, CurveTable::kStartCapacity);
    // Summed in 64 bits so that a huge point count is caught instead of overflowing. From start 1,
    // 4 points put the next curve at 5.
    std::int64_t next_start = std::int64_t{curves.curve_start[static_cast<std::size_t>(c)]} + point_count;
    if (next_start < INT32_MIN || next_start > INT32_MAX) {
      error_stop(RunErrorCode::F6099, ReportOperation::index_check);
    }
    curves.curve_start[static_cast<std::size_t>(c + 1)] = static_cast<std::int32_t>(next_start);

    // A point count of zero or less reads no points.
    for (std::int32_t j = 1; j <= point_count; ++j) {
      at(positions::kReadCurvePoint);
      std::int64_t position = std::int64_t{curves.curve_start[static_cast<std::size_t>(c)]} + j - 1;
      check_index(position, 1, CurveTable::kPointCapacity);
      auto p = static_cast<std::size_t>(position);
      float strain_percent = 0;
      float modulus_ratio = 0;
      read_record(kCurveUnit, kPointLayout, strain_percent, modulus_ratio, curves.curve_damping[p]);
      at(positions::kCurvePointValues);
      curves.curve_strain[p] = to_single(ext(strain_percent) / 100.0f);
      // Velocity goes with the square root of modulus: 0.25 is stored as 0.5.
      curves.curve_velocity_ratio[p] = to_single(m_sqrt(modulus_ratio));
    }
  }
}

}  // namespace calc
