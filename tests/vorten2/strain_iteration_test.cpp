#include "vorten2/strain_iteration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "records/ext.hpp"
#include "records/math_functions.hpp"
#include "records/run_frame.hpp"
#include "tests/vorten2/reports.hpp"
#include "vorten2/positions.hpp"
#include "vorten2/rvt_peak.hpp"

namespace calc {
namespace {

using testing::index_report;
using testing::trap_report;
using testing::trap_status;

struct Point {
  float strain_percent, modulus_ratio, damping_value;
};

// A curve table filled as the curve file fills it.
CurveTable curves_of(const std::vector<std::vector<Point>>& curves) {
  CurveTable table;
  table.curve_count = static_cast<std::int32_t>(curves.size());
  table.curve_start[1] = 1;
  std::size_t p = 1;
  for (std::size_t c = 0; c < curves.size(); ++c) {
    for (const Point& point : curves[c]) {
      table.curve_strain[p] = to_single(ext(point.strain_percent) / 100.0f);
      table.curve_velocity_ratio[p] = to_single(m_sqrt(point.modulus_ratio));
      table.curve_damping[p] = point.damping_value;
      ++p;
    }
    table.curve_start[c + 2] = static_cast<std::int32_t>(p);
  }
  return table;
}

const std::vector<Point> kExampleCurve = {{0.0001f, 1.0f, 1.0f}, {0.01f, 0.64f, 2.0f}, {1.0f, 0.16f, 4.0f}};

struct Column {
  LayerTable layers;
  InitialLayerValues initial;
  std::int32_t layer_count = 0;
};

// Soil layers with the given initial velocity and damping, then a half-space (1000, 2).
Column column_of(const std::vector<std::pair<float, float>>& soil) {
  Column column;
  column.layer_count = static_cast<std::int32_t>(soil.size()) + 1;
  for (std::int32_t i = 1; i <= column.layer_count; ++i) {
    const auto [velocity, damping] = i < column.layer_count ? soil[static_cast<std::size_t>(i - 1)]
                                                            : std::pair<float, float>{1000.0f, 2.0f};
    column.initial.initial_shear_velocity[static_cast<std::size_t>(i)] = velocity;
    column.initial.initial_damping_percent[static_cast<std::size_t>(i)] = damping;
    column.layers.layer(i) = {velocity, 18.0f, 10.0f, damping};
  }
  return column;
}

// The strain of a point stored from its strain_percent, as the curve file stores it.
float stored_strain(float strain_percent) { return to_single(ext(strain_percent) / 100.0f); }

// One soil layer (initial 200.0 and 5.0, last set to 150.0 and 9.0 by an earlier pass) looks its
// curve up at one strain.
TEST(UpdateLayerProperties, CurveLookup) {
  struct Case {
    const char* what;
    std::vector<Point> curve;
    float strain;
    double velocity, damping, within;
  };
  const Case cases[] = {
      {"between the first two points", kExampleCurve, 0.00005f, 180.2020, 7.474748, 0.5e-4},
      {"below the first point: the first segment extrapolated", kExampleCurve, 0.0000005f, 200.2020, 4.974748,
       0.5e-4},
      {"at the second point: the next segment at its left end", kExampleCurve, stored_strain(0.01f), 160.0,
       10.0, 0.0},
      // sqrt(0.16) * 200 and 4.0 * 5.0: no extrapolation upwards, and neither kept nor reset.
      {"at the last point", kExampleCurve, stored_strain(1.0f), 80.0, 20.0, 0.0},
      {"above the last point", kExampleCurve, 0.02f, 80.0, 20.0, 0.0},
      {"strains not increasing: the last point in position order",
       {{0.0001f, 1.0f, 1.0f}, {1.0f, 0.16f, 4.0f}, {0.01f, 0.64f, 2.0f}}, 0.02f, 160.0, 10.0, 0.0},
      {"a curve of one point: no segment, the values stay", {{0.001f, 0.25f, 3.0f}}, 0.02f, 150.0, 9.0, 0.0},
      {"a curve without points", {}, 0.02f, 150.0, 9.0, 0.0},
  };
  for (const Case& c : cases) {
    const CurveTable curves = curves_of({c.curve});
    Column column = column_of({{200.0f, 5.0f}});
    column.layers.layer(1).shear_velocity = 150.0f;
    column.layers.layer(1).damping_percent = 9.0f;
    update_layer_properties(c.strain, curves, column.layer_count, column.initial, column.layers);
    EXPECT_NEAR(column.layers.layer(1).shear_velocity, c.velocity, c.within) << c.what;
    EXPECT_NEAR(column.layers.layer(1).damping_percent, c.damping, c.within * 0.1) << c.what;
  }
}

// Layer I takes curve I: a curve of one point gives no segment, a layer above curve_count has no
// curve, curves beyond the soil layers serve nobody, and the half-space never changes; at a
// strain inside the curves and at one above every point.
TEST(UpdateLayerProperties, LayersWithoutSegmentsKeepTheirValues) {
  const CurveTable curves = curves_of({kExampleCurve, {{0.001f, 0.5f, 3.0f}}, kExampleCurve, kExampleCurve});
  ASSERT_EQ(curves.curve_start[2], 4);
  ASSERT_EQ(curves.curve_start[3], 5);
  CurveTable two_curves = curves;
  two_curves.curve_count = 2;
  two_curves.curve_start[4] = 0;  // as the file leaves the entries above curve_count + 1
  two_curves.curve_start[5] = 0;
  for (const auto& [strain, velocity] : {std::pair{0.00005f, 180.2020}, std::pair{0.02f, 80.0}}) {
    Column column = column_of({{200.0f, 5.0f}, {300.0f, 4.0f}, {400.0f, 3.0f}});
    const LayerTable before = column.layers;
    update_layer_properties(strain, two_curves, column.layer_count, column.initial, column.layers);
    EXPECT_NEAR(column.layers.layer(1).shear_velocity, velocity, 0.5e-4) << strain;
    for (int i : {2, 4}) {
      EXPECT_EQ(column.layers.layer(i).shear_velocity, before.layer(i).shear_velocity) << i << " " << strain;
      EXPECT_EQ(column.layers.layer(i).damping_percent, before.layer(i).damping_percent) << i << " " << strain;
    }
    // Layer 3 is curve_count + 1: its upper entry is 0, so its scan is empty too.
    EXPECT_EQ(column.layers.layer(3).shear_velocity, 400.0f) << strain;
    EXPECT_EQ(column.layers.layer(3).damping_percent, 3.0f) << strain;
  }
}

// Points are taken in position order: the first point whose strain exceeds the strain decides,
// even on a curve whose strains do not increase.
TEST(UpdateLayerProperties, PointsInPositionOrder) {
  const CurveTable curves = curves_of({{{0.0001f, 1.0f, 1.0f}, {1.0f, 0.16f, 4.0f}, {0.01f, 0.64f, 2.0f}}});
  Column column = column_of({{200.0f, 5.0f}});
  update_layer_properties(0.005f, curves, column.layer_count, column.initial, column.layers);
  // Segment 1-2 (strains 0.000001 .. 0.01): ratio 1 - 0.6 * 0.004999 / 0.009999.
  const ext expected =
      ((ext(curves.curve_velocity_ratio[2]) - curves.curve_velocity_ratio[1]) /
           (ext(curves.curve_strain[2]) - curves.curve_strain[1]) * (ext(0.005f) - curves.curve_strain[1]) +
       curves.curve_velocity_ratio[1]) *
      200.0f;
  EXPECT_EQ(column.layers.layer(1).shear_velocity, to_single(expected));
}

// The interpolation is one extended-precision assignment per value: at this strain every
// operation rounded to single precision would give another velocity.
TEST(UpdateLayerProperties, InterpolationIsOneRounding) {
  const CurveTable curves = curves_of({{{0.0003f, 0.97f, 1.3f}, {0.07f, 0.61f, 2.7f}}});
  const float* s = curves.curve_strain.data();
  const float* vr = curves.curve_velocity_ratio.data();
  for (float e = 0.000317f; e < 0.0007f; e = to_single(ext(e) * 1.013f)) {
    const float single = ((vr[2] - vr[1]) / (s[2] - s[1]) * (e - s[1]) + vr[1]) * 211.7f;
    const float extended =
        to_single(((ext(vr[2]) - vr[1]) / (ext(s[2]) - s[1]) * (ext(e) - s[1]) + vr[1]) * 211.7f);
    if (single == extended) continue;
    Column column = column_of({{211.7f, 5.0f}});
    update_layer_properties(e, curves, column.layer_count, column.initial, column.layers);
    EXPECT_EQ(column.layers.layer(1).shear_velocity, extended);
    return;
  }
  FAIL() << "no strain where single-precision evaluation differs";
}

TEST(StrainConverged, QuotientWithSignedDenominator) {
  struct Case {
    float strain, previous, tolerance;
    bool converged;
  };
  const Case cases[] = {
      {0.001f, 0.0f, 1.0f, false},       // the first quotient is exactly 1: not below a tolerance of 1
      {0.001f, 0.0f, 1.001f, true},      // a tolerance above 1 ends after the first pass
      {0.00102f, 0.001f, 0.02f, true},   // 0.0196
      {0.00098f, 0.001f, 0.02f, false},  // 0.0204
      {-0.001f, 0.0f, -0.5f, true},      // a negative strain makes the quotient -1
      {-0.001f, 0.0f, -1.0f, false},
      {0.001f, 0.001f, 0.0f, false},  // a strain that settles exactly never gets below 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strain_converged(c.strain, c.previous, c.tolerance), c.converged)
        << c.strain << " " << c.previous << " " << c.tolerance;
  }
}

// The quotient is compared unrounded: strains whose quotient lies just below the tolerance but
// rounds to it in single precision still converge.
TEST(StrainConverged, QuotientIsNotRounded) {
  const float tolerance = 0.02f;
  for (float previous = 1.0f; previous < 2.0f; previous = std::nextafter(previous, 2.0f)) {
    const float strain = to_single(ext(previous) / (ext(1) - tolerance));
    const ext quotient = (ext(strain) - previous) / strain;
    if (quotient < tolerance && static_cast<float>(quotient) == tolerance) {
      EXPECT_TRUE(strain_converged(strain, previous, tolerance));
      return;
    }
  }
  FAIL() << "no strain found whose quotient rounds up to the tolerance";
}

// The strain of every pass that did not converge is kept; a strain that an earlier pass of the
// run already had, any earlier pass and the stored single value exactly, is a repetition.
TEST(StrainRepeats, AnEarlierPassHadTheStrain) {
  const float a = 0.0003f, b = 0.00031f, c = 0.00032f;
  struct Case {
    const char* what;
    std::vector<float> strains;
    int repeating_pass;  // 0: none
  };
  const Case cases[] = {
      {"all different", {a, b, c}, 0},
      {"a fixed point", {a, b, b}, 3},
      {"a cycle of two passes", {a, b, c, b}, 4},
      {"back to the first pass", {a, b, c, a}, 4},
      {"one bit apart", {a, std::nextafter(a, 1.0f), std::nextafter(a, 0.0f)}, 0},
  };
  for (const Case& k : cases) {
    auto state = std::make_unique<StrainRunState>();
    for (std::size_t pass = 1; pass <= k.strains.size(); ++pass) {
      state->pass_count = static_cast<std::int32_t>(pass);
      state->effective_strain = k.strains[pass - 1];
      EXPECT_EQ(strain_repeats(*state), static_cast<int>(pass) == k.repeating_pass) << k.what << ", pass " << pass;
    }
  }
}

TEST(EstimateEffectiveStrain, DisplacementSpectrumPeakAndStrain) {
  auto state = std::make_unique<StrainRunState>();
  StrainRunState& s = *state;
  const std::int32_t n = 200;
  s.grid = make_frequency_grid(19.3f, n);
  s.settings = {0.65f, 0.02f, 17.0f};
  s.scale_factor = 1.37f;
  s.soil_thickness = 23.5f;
  for (std::int32_t i = 1; i <= n; ++i) {
    s.amplitude(i) = to_single(ext(1.0f) + ext(i) * 0.0173f);
    s.input_spectrum(i) = to_single(ext(3.0f) + ext(i) * 0.11f);
  }
  estimate_effective_strain(s);

  // The circular frequency of point i is ((step * i) * pi) * 2, rounded once: for some points
  // that is not the circular frequency of the rounded grid frequency.
  int differing = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const float w = to_single(ext(s.grid.frequency_step) * i * 3.1415927f * 2.0f);
    const float w_grid = to_single(ext(3.1415927f) * grid_frequency(s.grid, i) * 2.0f);
    if (w != w_grid) ++differing;
    ASSERT_EQ(s.surface_displacement_spectrum(i),
              to_single(ext(s.amplitude(i)) * s.input_spectrum(i) / w / w))
        << i;
  }
  EXPECT_GT(differing, 0);

  float surface_peak = 0;
  rvt_peak(s.grid, s.surface_displacement_spectrum, 17.0f, surface_peak);
  EXPECT_EQ(s.surface_peak, surface_peak);
  EXPECT_EQ(s.peak_displacement, to_single(ext(1.37f) * surface_peak));
  EXPECT_EQ(s.effective_strain, to_single(ext(0.65f) * s.peak_displacement / 23.5f / 100.0f));
}

TEST(StrainIterationDeathTest, FaultsOfTheUpdate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first two points at the same strain and the strain below them: a segment of zero width.
  const CurveTable flat = curves_of({{{0.01f, 1.0f, 1.0f}, {0.01f, 0.64f, 2.0f}}});
  const CurveTable flat_equal = curves_of({{{0.01f, 0.64f, 1.0f}, {0.01f, 0.64f, 2.0f}}});
  // A negative point count made curve 2 start at position -3.
  CurveTable shifted = curves_of({kExampleCurve, kExampleCurve});
  shifted.curve_start[2] = -3;
  // A last point whose damping factor times the initial damping leaves the single range.
  const CurveTable huge_damping = curves_of({{{0.0001f, 1.0f, 1.0f}, {0.01f, 0.64f, 1.0e38f}}});
  struct Case {
    const char* what;
    const CurveTable* curves;
    std::int32_t layer_count;
    float strain;
    int status;
    std::string report;
  };
  const Case cases[] = {
      {"zero-width segment", &flat, 2, 0.00001f, trap_status(FloatTrapKind::divide_by_zero),
       trap_report(positions::kLayerVelocity, FloatTrapKind::divide_by_zero)},
      {"zero-width segment, equal ratios", &flat_equal, 2, 0.00001f, trap_status(FloatTrapKind::invalid),
       trap_report(positions::kLayerVelocity, FloatTrapKind::invalid)},
      {"position below 1", &shifted, 3, 0.00001f, 1, index_report(positions::kCurveScan, RunErrorCode::F6096)},
      {"last point's damping overflows", &huge_damping, 2, 0.02f, trap_status(FloatTrapKind::overflow),
       trap_report(positions::kLayerDamping, FloatTrapKind::overflow)},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          start_run("vorten2", 0, nullptr);
          Column column = column_of({{200.0f, 5.0f}, {300.0f, 4.0f}});
          update_layer_properties(c.strain, *c.curves, c.layer_count, column.initial, column.layers);
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.status), ::testing::Matcher<const std::string&>(c.report))
        << c.what;
  }
}

}  // namespace
}  // namespace calc
