// The four result tables of an inelastic-spectra run and the writing of one
// period's rows to "UMAX.SAL", "HE.SAL", "R.SAL" and "XMAX.SAL".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/run_frame.hpp"

namespace calc {

inline constexpr int kDuctilityUnit = 7;      // "UMAX.SAL"
inline constexpr int kEnergyUnit = 8;         // "HE.SAL"
inline constexpr int kStrengthUnit = 9;       // "R.SAL"
inline constexpr int kDisplacementUnit = 10;  // "XMAX.SAL"

inline constexpr int kPeriodRows = 200;
inline constexpr int kSpectrumColumns = 15;  // column 1 linear, column j + 1 level j

// A table of 200 rows (periods) and 15 columns; every cell starts at 0.
// Cells are addressed from 1, and every access checks both indices (F6096).
class SpectrumTable {
 public:
  float& cell(std::int64_t row, std::int64_t column) { return cells_[offset(row, column)]; }
  float cell(std::int64_t row, std::int64_t column) const { return cells_[offset(row, column)]; }

 private:
  static std::size_t offset(std::int64_t row, std::int64_t column) {
    check_index(row, 1, kPeriodRows);
    check_index(column, 1, kSpectrumColumns);
    return static_cast<std::size_t>((row - 1) * kSpectrumColumns + (column - 1));
  }
  std::array<float, static_cast<std::size_t>(kPeriodRows) * kSpectrumColumns> cells_{};
};

struct SpectrumTables {
  SpectrumTable ductility_table;          // "UMAX.SAL"
  SpectrumTable energy_table;             // "HE.SAL"
  SpectrumTable strength_table;           // "R.SAL"
  SpectrumTable peak_displacement_table;  // "XMAX.SAL"
};

// Writes row i, columns 1 to level_count + 1, as one (21E12.5) record to each
// result file in the order "UMAX.SAL", "HE.SAL", "R.SAL", "XMAX.SAL". Each
// value is fetched (and its cell checked) just before it is handed over; a
// negative level_count gives an empty line.
void write_spectrum_rows(const SpectrumTables& tables, std::int32_t i, std::int32_t level_count);

}  // namespace calc
