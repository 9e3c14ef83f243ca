// Writing one period's row to the four result files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "plimsa/spectrum_tables.hpp"
#include "records/fixed_column_io.hpp"
#include "tests/plimsa/run_frame_child.hpp"
#include "tests/support/in_scratch_directory.hpp"
#include "tests/support/run_program.hpp"

namespace calc {
namespace {

const char* const kFiles[] = {"UMAX.SAL", "HE.SAL", "R.SAL", "XMAX.SAL"};

class SpectrumRows : public testsupport::InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    // Row 2 of each table: table t, column c holds t + c/10 (column 1 of
    // the energy table stays 0, as in a run).
    for (int c = 1; c <= kSpectrumColumns; ++c) {
      tables_.ductility_table.cell(2, c) = 1 + c / 10.0f;
      if (c > 1) tables_.energy_table.cell(2, c) = 2 + c / 10.0f;
      tables_.strength_table.cell(2, c) = 3 + c / 10.0f;
      tables_.peak_displacement_table.cell(2, c) = 4 + c / 10.0f;
    }
  }
  void open_results() {
    open_output_file(kDuctilityUnit, "UMAX.SAL");
    open_output_file(kEnergyUnit, "HE.SAL");
    open_output_file(kStrengthUnit, "R.SAL");
    open_output_file(kDisplacementUnit, "XMAX.SAL");
  }
  SpectrumTables tables_;
};

TEST_F(SpectrumRows, WriteLevelCountPlusOneFieldsToEachFile) {
  open_results();
  write_spectrum_rows(tables_, 2, 3);
  write_spectrum_rows(tables_, 2, 0);
  write_spectrum_rows(tables_, 2, -1);  // no value: an empty line
  write_spectrum_rows(tables_, 1, 0);   // a row never filled
  close_all_files();
  EXPECT_EQ(dir_.read("UMAX.SAL"),
            "  .11000E+01  .12000E+01  .13000E+01  .14000E+01\r\n  .11000E+01\r\n\r\n  .00000E+00\r\n");
  EXPECT_EQ(dir_.read("HE.SAL"),
            "  .00000E+00  .22000E+01  .23000E+01  .24000E+01\r\n  .00000E+00\r\n\r\n  .00000E+00\r\n");
  EXPECT_EQ(dir_.read("R.SAL"),
            "  .31000E+01  .32000E+01  .33000E+01  .34000E+01\r\n  .31000E+01\r\n\r\n  .00000E+00\r\n");
  EXPECT_EQ(dir_.read("XMAX.SAL"),
            "  .41000E+01  .42000E+01  .43000E+01  .44000E+01\r\n  .41000E+01\r\n\r\n  .00000E+00\r\n");
}

TEST_F(SpectrumRows, FourteenLevelsFillOneLineOfFifteenFields) {
  open_results();
  write_spectrum_rows(tables_, 2, 14);
  close_all_files();
  for (const char* name : kFiles) {
    const std::string row = dir_.read(name);
    EXPECT_EQ(row.size(), 12u * 15 + 2) << name;
  }
  EXPECT_EQ(dir_.read("XMAX.SAL").substr(168), "  .55000E+01\r\n");
}

TEST_F(SpectrumRows, ACellOutsideTheTableStopsBeforeItsValueIsWritten) {
  for (const char* name : kFiles) dir_.write(name, "earlier\r\n");
  const std::string f6096 = testing_support::index_report(RunErrorCode::F6096);
  // Column 16: the fifteen values before it are formatted, the record stays
  // unfinished, and the files after it are not written.
  EXPECT_EXIT(
      {
        testing_support::start_child_run();
        open_results();
        write_spectrum_rows(tables_, 2, 15);
      },
      ::testing::ExitedWithCode(1), ::testing::Eq(f6096));
  const std::string umax = dir_.read("UMAX.SAL");
  EXPECT_EQ(umax.size(), 12u * 15);
  EXPECT_EQ(umax.substr(0, 12), "  .11000E+01");
  EXPECT_EQ(dir_.read("HE.SAL"), "earlier\r\n");
  EXPECT_EQ(dir_.read("XMAX.SAL"), "earlier\r\n");
  // Row 201: not one value.
  EXPECT_EXIT(
      {
        testing_support::start_child_run();
        open_results();
        write_spectrum_rows(tables_, 201, 0);
      },
      ::testing::ExitedWithCode(1), ::testing::Eq(f6096));
  EXPECT_EQ(dir_.read("HE.SAL"), "earlier\r\n");
}

}  // namespace
}  // namespace calc
