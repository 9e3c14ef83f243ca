// The curve file of a strain-compatible run: modulus-reduction and damping curves of the soil
// layers, kept in a CurveTable for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace calc {

// The curves in memory; all entries 0 until read_curve_file fills them, read-only afterwards.
// Every array is indexed from 1 as the file's numbering is (slot 0 is never used); the
// capacities are those of the file format.
struct CurveTable {
  static constexpr std::int32_t kLayerCapacity = 20;    // layer_curve 1..20
  static constexpr std::int32_t kStartCapacity = 21;    // curve_start 1..21 (at most 20 curves)
  static constexpr std::int32_t kPointCapacity = 1000;  // point positions 1..1000

  std::int32_t curve_count = 0;
  // Entry layer_number holds the curve_number of that LayerCurveRecord; it selects nothing.
  std::array<std::int32_t, kLayerCapacity + 1> layer_curve{};
  // curve_start(1) = 1, curve_start(c + 1) = curve_start(c) + point_count of curve c.
  std::array<std::int32_t, kStartCapacity + 1> curve_start{};
  // Point j of curve c lies at position curve_start(c) + j - 1.
  std::array<float, kPointCapacity + 1> curve_strain{};          // strain_percent / 100
  std::array<float, kPointCapacity + 1> curve_velocity_ratio{};  // sqrt(modulus_ratio)
  std::array<float, kPointCapacity + 1> curve_damping{};         // damping_value as read
};

// Opens the curve file on unit 5 under `curve_file_name` (the 80 characters of the
// CurveFileNameRecord; the opening trims the blanks and prompts for a blank name), reads the
// CurveCountRecord, `soil_layer_count` LayerCurveRecords and `curve_count` curves into `curves`.
// The file stays open until the run ends.
void read_curve_file(std::string_view curve_file_name, std::int32_t soil_layer_count, CurveTable& curves);

}  // namespace calc
