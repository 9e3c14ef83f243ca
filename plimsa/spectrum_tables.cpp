/*
 * Writes one period's row of each result table to its own unit, pairing units and tables in one
 * list so that a single loop serves all four.
 */
#include "plimsa/spectrum_tables.hpp"

#include "records/fixed_column_io.hpp"

namespace calc {

void write_spectrum_rows(const SpectrumTables& tables, std::int32_t i, std::int32_t level_count) {
  static const RecordLayout row_layout("(21E12.5)");
  const struct {
    int unit;
    const SpectrumTable& table;
  } files[] = {{kDuctilityUnit, tables.ductility_table},
               {kEnergyUnit, tables.energy_table},
               {kStrengthUnit, tables.strength_table},
               {kDisplacementUnit, tables.peak_displacement_table}};
  for (const auto& file : files) {
    RecordWriter row(file.unit, row_layout);
    // The bound is widened before adding 1, so the largest level_count cannot overflow.
    for (std::int64_t column = 1; column <= std::int64_t{level_count} + 1; ++column) {
      row.write(file.table.cell(i, column));
    }
    row.end();
  }
}

}  // namespace calc
