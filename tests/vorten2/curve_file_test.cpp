// The readers of the iteration settings and the curve file, run in this process on files of a
// scratch directory.
#include "vorten2/curve_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "records/ext.hpp"
#include "records/fixed_column_io.hpp"
#include "tests/support/in_scratch_directory.hpp"
#include "tests/support/run_program.hpp"
#include "tests/vorten2/site_files.hpp"
#include "vorten2/iteration_settings.hpp"

namespace calc {
namespace {

using namespace calc::testing;

class ReaderTest : public testsupport::InScratchDirectory {
 protected:
  CurveTable read_curves(const std::string& bytes, std::int32_t soil_layer_count) {
    dir_.write("CURVES.DAT", bytes);
    CurveTable table;
    read_curve_file("  CURVES.DAT" + std::string(68, ' '), soil_layer_count, table);
    return table;
  }
};

std::string point(double strain_percent, double modulus_ratio, double damping) {
  return line(f10(strain_percent, 4) + f10(modulus_ratio, 4) + f10(damping, 4));
}

TEST_F(ReaderTest, SettingsWithImpliedDecimals) {
  dir_.write("VORTEN2.INI", line("        65" + f10(0.02) + f10(20.0)) + line("garbage"));
  IterationSettings settings;
  read_iteration_settings(settings);
  EXPECT_EQ(settings.strain_ratio, 0.065f);
  EXPECT_EQ(settings.tolerance, 0.02f);
  EXPECT_EQ(settings.duration, 20.0f);
}

// Three soil layers and two curves of 4 and 3 points; the second record for layer 2 overrides the
// first, layer 3 is named by no record; columns 11 onwards of the curve count are not read.
TEST_F(ReaderTest, CurvesLieOneAfterAnother) {
  std::string bytes =
      line(i10(2) + i10(7)) + line(i10(1) + i10(1)) + line(i10(2) + i10(5)) + line(i10(2) + i10(2));
  bytes += line(i10(4)) + point(0.0001, 1.0, 1.0) + point(0.1, 0.25, 2.0) + point(1.0, 0.0, 3.0) +
           point(3.0, 0.16, 4.0);
  bytes += line(i10(3)) + point(0.001, 0.81, 1.5) + point(0.01, 0.64, 2.5) + point(0.1, 0.36, 3.5);
  const CurveTable t = read_curves(bytes, 3);
  EXPECT_EQ(t.curve_count, 2);
  EXPECT_EQ(t.layer_curve[1], 1);
  EXPECT_EQ(t.layer_curve[2], 2);
  EXPECT_EQ(t.layer_curve[3], 0);
  const std::int32_t starts[] = {1, 5, 8, 0, 0};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(t.curve_start[static_cast<std::size_t>(c)], starts[c - 1]) << c;
  EXPECT_EQ(t.curve_strain[2], to_single(ext(0.1f) / 100.0f));
  EXPECT_EQ(t.curve_strain[2], 0.001f);
  EXPECT_EQ(t.curve_velocity_ratio[2], 0.5f);
  EXPECT_EQ(t.curve_velocity_ratio[3], 0.0f);
  EXPECT_EQ(t.curve_damping[4], 4.0f);
  EXPECT_EQ(t.curve_velocity_ratio[5], 0.9f);
  EXPECT_EQ(t.curve_damping[7], 3.5f);
  EXPECT_EQ(t.curve_strain[8], 0.0f);
}

// A point count of 0 occupies no position; a negative one moves the next curve back over earlier
// positions. A curve count of 0 reads no curve at all, and no LayerCurveRecord is read for a
// column without soil layers.
TEST_F(ReaderTest, EmptyAndNegativeCurves) {
  std::string bytes = line(i10(3)) + line(i10(2)) + point(0.001, 1.0, 1.0) + point(0.01, 0.64, 2.0) +
                      line(i10(-1)) + line(i10(1)) + point(0.1, 0.25, 9.0);
  CurveTable t = read_curves(bytes, 0);
  const std::int32_t starts[] = {1, 3, 2, 3, 0};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(t.curve_start[static_cast<std::size_t>(c)], starts[c - 1]) << c;
  EXPECT_EQ(t.curve_damping[1], 1.0f);
  EXPECT_EQ(t.curve_damping[2], 9.0f);  // the third curve overwrote the second point of the first
  EXPECT_EQ(t.curve_velocity_ratio[2], 0.5f);

  close_all_files();
  t = read_curves(line(i10(0)) + line(i10(1) + i10(1)) + line(i10(2) + i10(1)), 2);
  EXPECT_EQ(t.curve_start[1], 1);
  EXPECT_EQ(t.curve_start[2], 0);
  EXPECT_EQ(t.layer_curve[2], 1);
}

}  // namespace
}  // namespace calc
