// The readers of "SDAT.DAT" and "ACEL.DAT", on files built in a scratch
// directory.
#include "motion/motion_records.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"
#include "tests/support/in_scratch_directory.hpp"
#include "tests/support/run_program.hpp"

namespace calc {
namespace {

using ::testing::Eq;
using ::testing::ExitedWithCode;

// The report of an error stop raised before any statement position is set.
std::string report(const std::string& head, RunErrorCode code) {
  return "\r\nrun-time error " + head + "\r\n- " + std::string(error_message(code)) + "\r\n";
}

// Each helper writes a file into the scratch directory and opens it on its unit, ready at the
// first record. Tests that use a unit again call close_all_files() in between. The EXPECT_EXIT
// bodies run in a child process, so the files they open and the stop they cause do not touch the
// test itself.
class MotionFiles : public testsupport::InScratchDirectory {
 protected:
  void open_run_data(const std::string& bytes) {
    dir_.write("SDAT.DAT", bytes);
    open_input_file(kRunDataUnit, "SDAT.DAT");
  }
  void open_record(const std::string& bytes) {
    dir_.write("ACEL.DAT", bytes);
    open_input_file(kAccelerationUnit, "ACEL.DAT");
  }
  // GoogleTest builds a new fixture for each test, so slots that a reader leaves alone still show
  // their initial zeros.
  SpectraInput input_;
};

TEST_F(MotionFiles, HeaderReadsAllEightFields) {
  // Eight fields of eight columns fill columns 1 to 64; the word after them must not disturb the
  // read.
  open_run_data("   29999   0.005      14       1     200   0.020    .030   0.050 ignored\r\n");
  read_motion_header(input_);
  EXPECT_EQ(input_.sample_count, 29999);
  // Exact equality is intended: the reader has to round the decimal text to the same single value
  // as the compiler does for the literal.
  EXPECT_EQ(input_.time_step, 0.005f);
  EXPECT_EQ(input_.level_count, 14);
  EXPECT_EQ(input_.target_ductility_count, 1);
  EXPECT_EQ(input_.period_count, 200);
  EXPECT_EQ(input_.period_step, 0.020f);
  EXPECT_EQ(input_.first_period, 0.030f);
  EXPECT_EQ(input_.damping_ratio, 0.050f);
}

TEST_F(MotionFiles, HeaderRealsWithoutPointAreThousandths) {
  // Three decimals are implied when the point is missing: 10 reads as 0.010 and 1000 as 1.0. The
  // integer fields are not scaled, so the first 1 stays 1.
  open_run_data("       1      10       0       0       1      25    1000       5\r\n");
  read_motion_header(input_);
  EXPECT_EQ(input_.time_step, 0.010f);
  EXPECT_EQ(input_.period_step, 0.025f);
  EXPECT_EQ(input_.first_period, 1.0f);
  EXPECT_EQ(input_.damping_ratio, 0.005f);
}

TEST_F(MotionFiles, BlankHeaderReadsAsZeroByEitherLayout) {
  // One record for each reader: read_sample_count takes the first, read_motion_header the second.
  // The columns missing after the 7 count as blanks and give zeros.
  open_run_data("       7\r\n       7\r\n");
  EXPECT_EQ(read_sample_count(), 7);
  read_motion_header(input_);
  EXPECT_EQ(input_.sample_count, 7);
  EXPECT_EQ(input_.time_step, 0.0f);
  EXPECT_EQ(input_.level_count, 0);
  EXPECT_EQ(input_.target_ductility_count, 0);
  EXPECT_EQ(input_.period_count, 0);
  EXPECT_EQ(input_.period_step, 0.0f);
  EXPECT_EQ(input_.first_period, 0.0f);
  EXPECT_EQ(input_.damping_ratio, 0.0f);
}

TEST_F(MotionFiles, SampleCountReadsColumnsOneToEightOnly) {
  // The third field, x.y, is no integer. The short layout never looks at it, while the full layout
  // below must stop there.
  open_run_data("      12   0.010     x.y  broken\r\n   2.500\r\n");
  EXPECT_EQ(read_sample_count(), 12);
  read_reduction_factors(input_, 1);  // the rest of record 1 was skipped
  EXPECT_EQ(input_.reduction_factor(1), 2.5f);
  close_all_files();
  // The full layout interprets the same columns and stops at the bad integer field.
  EXPECT_EXIT(
      {
        open_run_data("      12   0.010     x.y  broken\r\n");
        read_motion_header(input_);
      },
      ExitedWithCode(1), Eq(report("F6101: READ(SDAT.DAT)", RunErrorCode::F6101)));
}

TEST_F(MotionFiles, FactorAndDuctilityRecordsAreConsumedWhateverTheCount) {
  struct Case {
    std::int32_t level_count;
    const char* factors;
    float slot1, slot2, slot3;
  } cases[] = {
      {0, "", 0, 0, 0},
      {-1, "   9.000", 0, 0, 0},
      {2, "   1.000   2.000   3.000", 1.0f, 2.0f, 0},  // values after the count are ignored
      {3, "   1.000    2500     .75", 1.0f, 2.5f, 0.75f},
  };
  for (const Case& c : cases) {
    // The second record is the probe: 4 and 6 arrive as ductilities only if the factor read
    // consumed exactly one record, even for a count of 0 or -1.
    open_run_data(std::string(c.factors) + "\r\n   4.000   6.000\r\n");
    // A fresh input per case keeps factors of an earlier case from hiding a slot that was wrongly
    // filled or left out.
    SpectraInput input;
    read_reduction_factors(input, c.level_count);
    read_target_ductilities(input, 2);
    EXPECT_EQ(input.reduction_factor(1), c.slot1) << c.factors;
    EXPECT_EQ(input.reduction_factor(2), c.slot2) << c.factors;
    EXPECT_EQ(input.reduction_factor(3), c.slot3) << c.factors;
    EXPECT_EQ(input.target_ductility(1), 4.0f) << c.factors;
    EXPECT_EQ(input.target_ductility(2), 6.0f) << c.factors;
    close_all_files();
  }
}

TEST_F(MotionFiles, FifteenFactorsAndTenDuctilitiesFillTheirSlots) {
  std::string factors;
  std::string ductilities;
  // The padding keeps each field at eight columns: 2 + 1 + 4 + 1 for one-digit numbers, 2 + 2 + 4
  // from 10 on. Fifteen fields make the 120 characters asserted below.
  for (int j = 1; j <= 15; ++j) factors += "  " + std::to_string(j) + ".000" + (j < 10 ? " " : "");
  for (int k = 1; k <= 10; ++k) ductilities += "   " + std::to_string(k) + ".50" + (k < 10 ? " " : "");
  ASSERT_EQ(factors.size(), 120u);
  open_run_data(factors + "\r\n" + ductilities + "\r\n");
  read_reduction_factors(input_, 15);
  read_target_ductilities(input_, 10);
  for (int j = 1; j <= 15; ++j) EXPECT_EQ(input_.reduction_factor(j), static_cast<float>(j)) << j;
  // Whole numbers and halves of this size are exact in single precision, so the comparison needs
  // no tolerance.
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(input_.target_ductility(k), k + 0.5f) << k;
}

TEST_F(MotionFiles, CountsBeyondTheSlotsStopBeforeTheRecordIsRead) {
  // SDAT.DAT holds no record 2: the count stops the run before the read would meet the end.
  const std::string f6096 = report("F6096: $DEBUG", RunErrorCode::F6096);
  // 16 is one more than the 15 factor slots. Reading the sample count first uses up the only
  // record, so a read attempted now would report F6501 instead.
  EXPECT_EXIT(
      {
        open_run_data("       1\r\n");
        read_sample_count();
        read_reduction_factors(input_, 16);
      },
      ExitedWithCode(1), Eq(f6096));
  // The same for the ductilities, with 11 against 10 slots.
  EXPECT_EXIT(
      {
        open_run_data("       1\r\n");
        read_sample_count();
        read_target_ductilities(input_, 11);
      },
      ExitedWithCode(1), Eq(f6096));
  // The counter-check: 15 factors fit, so the same file now gets as far as the read and meets its
  // end. This shows that the two stops above come from the count.
  EXPECT_EXIT(
      {
        open_run_data("       1\r\n");
        read_sample_count();
        read_reduction_factors(input_, 15);
      },
      ExitedWithCode(1), Eq(report("F6501: READ(SDAT.DAT)", RunErrorCode::F6501)));
}

TEST_F(MotionFiles, AccelerationSamplesReadColumnsOneToTwelve) {
  // In the third line the exponent ends in column 12; reading on would turn E+00 into E+00999. The
  // fourth has no point, so -25000 becomes -2.5, while a written point, as in the second and last,
  // overrides the implied decimals.
  open_record("123\r\n-1.25E-02\r\n  1.0000E+00999\r\n    -25000\r\n       2.5\r\n");
  EXPECT_EQ(read_acceleration_sample(), 0.0123f);  // four implied decimals
  EXPECT_EQ(read_acceleration_sample(), -0.0125f);
  EXPECT_EQ(read_acceleration_sample(), 1.0f);
  EXPECT_EQ(read_acceleration_sample(), -2.5f);
  EXPECT_EQ(read_acceleration_sample(), 2.5f);
}

TEST_F(MotionFiles, GroundAccelerationFillsSlotsOneToSampleCount) {
  // One sample more than the count asks for, so that a reader running on to the end of the file
  // would fill slot 4.
  open_record("      1.0000\r\n      2.0000\r\n      3.0000\r\n      4.0000\r\n");
  read_ground_acceleration(input_, 3);
  EXPECT_EQ(input_.ground(1), 1.0f);
  EXPECT_EQ(input_.ground(3), 3.0f);
  EXPECT_EQ(input_.ground(4), 0.0f);  // the slot after the last sample
  close_all_files();
  // The empty file proves that no read is attempted for these counts, since a single one would end
  // the run with F6501.
  for (std::int32_t count : {0, -5}) {
    open_record("");  // must exist, may be empty
    SpectraInput input;
    read_ground_acceleration(input, count);
    EXPECT_EQ(input.ground(1), 0.0f);
    close_all_files();
  }
  // A record shorter than the count is an error stop; the missing samples are not taken as zeros.
  EXPECT_EXIT(
      {
        open_record("      1.0000\r\n");
        read_ground_acceleration(input_, 2);
      },
      ExitedWithCode(1), Eq(report("F6501: READ(ACEL.DAT)", RunErrorCode::F6501)));
}

TEST_F(MotionFiles, ThirtyThousandSamplesFitAndOneMoreStopsBeforeItIsRead) {
  std::string record;
  // The last line differs from the others, which read as 0.0001, so the check of the last slot
  // also shows that no line was skipped or read twice.
  for (int k = 1; k <= kAccelerationSlots; ++k)
    record += k == kAccelerationSlots ? "  7.0000E+00\r\n" : "1\r\n";
  dir_.write("ACEL.DAT", record);
  open_input_file(kAccelerationUnit, "ACEL.DAT");
  read_ground_acceleration(input_, kAccelerationSlots);
  EXPECT_EQ(input_.ground(1), 0.0001f);
  EXPECT_EQ(input_.ground(kAccelerationSlots), 7.0f);
  // The file stays on disk, and the child process below opens it again from its first line.
  close_all_files();
  // With 30000 lines, a 30001st read would meet the end of the file (F6501):
  // the slot check comes first.
  EXPECT_EXIT(
      {
        open_input_file(kAccelerationUnit, "ACEL.DAT");
        read_ground_acceleration(input_, kAccelerationSlots + 1);
      },
      ExitedWithCode(1), Eq(report("F6096: $DEBUG", RunErrorCode::F6096)));
}

}  // namespace
}  // namespace calc
