#include "soil/profile_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"
#include "tests/support/in_scratch_directory.hpp"
#include "tests/support/run_program.hpp"

namespace calc {
namespace {

// Runs the readers and the writer in a scratch directory (the files are
// opened by name in the current directory).
using ProfileFilesTest = testsupport::InScratchDirectory;

// A profile as the strain-compatible program reads it: header with the target
// peak, two layers, the curve-file name and one spectrum value per frequency.
const std::string kExtendedProfile =
    "    25.000         3         2   250.000\r\n"
    "   180.000    17.500     6.000     5.000   999.000\r\n"
    "    800000    22.000\r\n"
    "  CURVES.DAT\r\n"
    "     1.500     9.000\r\n"
    "      2500\r\n"
    "   -3.25E1\r\n";

void expect_header(const ProfileHeaderRecord& header, float target_peak_acceleration) {
  EXPECT_EQ(header.max_frequency, 25.0f);
  EXPECT_EQ(header.frequency_count, 3);
  EXPECT_EQ(header.layer_count, 2);
  EXPECT_EQ(header.target_peak_acceleration, target_peak_acceleration);
}

TEST_F(ProfileFilesTest, ReadersOfTheExtendedProfile) {
  dir_.write("VORTEN.DAT", kExtendedProfile);
  open_input_file(kProfileUnit, kProfileFileName);
  expect_header(read_profile_header_with_target(kProfileUnit), 250.0f);

  SoilLayer soil = read_layer_record(kProfileUnit);
  EXPECT_EQ(soil.shear_velocity, 180.0f);
  EXPECT_EQ(soil.unit_weight, 17.5f);
  EXPECT_EQ(soil.thickness, 6.0f);
  EXPECT_EQ(soil.damping_percent, 5.0f);
  SoilLayer half_space = read_layer_record(kProfileUnit);  // implied decimals, two empty fields
  EXPECT_EQ(half_space.shear_velocity, 800.0f);
  EXPECT_EQ(half_space.unit_weight, 22.0f);
  EXPECT_EQ(half_space.thickness, 0.0f);
  EXPECT_EQ(half_space.damping_percent, 0.0f);

  CurveFileName name = read_curve_file_name_record(kProfileUnit);
  EXPECT_EQ(std::string(name.data(), name.size()), "  CURVES.DAT" + std::string(68, ' '));

  EXPECT_EQ(read_spectrum_record(kProfileUnit), 1.5f);  // the second field is not read
  EXPECT_EQ(read_spectrum_record(kProfileUnit), 2.5f);
  EXPECT_EQ(read_spectrum_record(kProfileUnit), -32.5f);
  close_file(kProfileUnit);
}

TEST_F(ProfileFilesTest, ThreeFieldHeaderIgnoresTheTarget) {
  dir_.write("VORTEN.DAT", kExtendedProfile);
  open_input_file(kProfileUnit, kProfileFileName);
  expect_header(read_profile_header(kProfileUnit), 0.0f);
  EXPECT_EQ(read_layer_record(kProfileUnit).shear_velocity, 180.0f);
  close_file(kProfileUnit);
}

TEST_F(ProfileFilesTest, TransferRecordsWithOneAndTwoValues) {
  dir_.write("VORTEN.TRF", std::string(5000, 'x'));
  open_output_file(kTransferUnit, kTransferFileName);
  write_transfer_record(kTransferUnit, 1.0629f, -0.1142f);
  write_transfer_record(kTransferUnit, 123456.0f, 3.14159265f);
  write_amplitude_record(kTransferUnit, 1.0f);
  close_file(kTransferUnit);
  EXPECT_EQ(dir_.read("VORTEN.TRF"), "    1.0629    -.1142\r\n**********    3.1416\r\n    1.0000\r\n");
}

}  // namespace
}  // namespace calc
