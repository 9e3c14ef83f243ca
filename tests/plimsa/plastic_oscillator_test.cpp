// The elastic-perfectly-plastic levels: single samples from crafted states,
// whole levels on small records, and the early completion.
#include "plimsa/plastic_oscillator.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/plimsa/run_frame_child.hpp"

namespace calc {
namespace {

using testing_support::divide_by_zero_report;
using testing_support::index_report;
using testing_support::invalid_report;
using testing_support::start_child_run;
namespace pos = plimsa_position;

SpectraInput level_input(float time_step, float damping_ratio, const std::vector<float>& samples = {}) {
  SpectraInput input;
  input.time_step = time_step;
  input.damping_ratio = damping_ratio;
  input.sample_count = static_cast<std::int32_t>(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) input.ground_acceleration[k] = samples[k];
  return input;
}

LevelState yielding_at(float u, float v, float a, float f) { return {u, v, a, f, 0.0f, 2}; }

// With omega 2, damping 0 and a step of 1, an elastic step from rest under a
// ground rising from 0 to 2 ends at u' = 0.25 with the trial force exactly 1.
TEST(PlasticSample, ATrialForceEqualToTheStrengthYields) {
  const SpectraInput input = level_input(1.0f, 0.0f);
  for (const float strength : {1.0f, std::nextafter(1.0f, 2.0f)}) {
    LevelResults results;
    PlasticLevel level(input, 2.0f, strength, results);
    level.elastic_sample(2.0f);
    EXPECT_EQ(level.state.oscillator_displacement, 0.25f);
    EXPECT_EQ(level.state.restoring_force, 1.0f);
    EXPECT_EQ(level.state.ground_now, 2.0f);
    // Only the strength of exactly 1 yields, and the reversal of the next
    // sample then records a ductility.
    EXPECT_EQ(level.state.yield_state, strength == 1.0f ? 2 : 1) << strength;
    level.run_sample(-3.0f);
    EXPECT_EQ(level.state.yield_state, 1);
    if (strength == 1.0f) {
      EXPECT_GT(results.ductility, 1.5f);
      EXPECT_GT(results.peak_displacement, 0.25f);
    } else {
      EXPECT_EQ(results.ductility, 1.0f);
      EXPECT_EQ(results.peak_displacement, 0.0f);
    }
  }
}

// A yielding sample with v = 1, a = 0 over a step of 2: a ground falling to -1
// brings v' to exactly 0, which counts as a reversal at the end of the step,
// where u' = 1 and the ratio |u'|/s*omega*omega is 4/s.
TEST(PlasticSample, AVelocityProductOfZeroIsAReversal) {
  const SpectraInput input = level_input(2.0f, 0.0f);
  struct Case {
    float strength;
    LevelResults before;
    float ground;
    std::int32_t state_after;
    LevelResults after;
  } cases[] = {
      {1.0f, {1.0f, 0.5f, 0.0f}, -1.0f, 1, {4.0f, 1.5f, 1.0f}},                      // ratio 4 recorded
      {1.0f, {4.0f, 0.5f, 7.0f}, -1.0f, 1, {4.0f, 1.5f, 7.0f}},                      // ratio equal: nothing
      {4.0f, {1.0f, 0.5f, 0.0f}, -1.0f, 1, {1.0f, 4.5f, 0.0f}},                      // ratio exactly 1.0
      {1.0f, {1.0f, 0.5f, 0.0f}, -0.9999999f, 2, {1.0f, 0.5f + 1.00000012f, 0.0f}},  // v' > 0: still yielding
  };
  for (const Case& c : cases) {
    LevelResults results = c.before;
    PlasticLevel level(input, 2.0f, c.strength, results);
    level.state = yielding_at(0.0f, 1.0f, 0.0f, c.strength);
    level.yielding_sample(c.ground);
    EXPECT_EQ(level.state.yield_state, c.state_after) << c.strength << " " << c.ground;
    EXPECT_EQ(results.ductility, c.after.ductility) << c.strength << " " << c.ground;
    EXPECT_EQ(results.peak_displacement, c.after.peak_displacement) << c.strength << " " << c.ground;
    EXPECT_EQ(results.energy, c.after.energy) << c.strength << " " << c.ground;
    if (c.state_after == 1) {
      // The rest of the interval has length 0: the state is that of the reversal.
      EXPECT_EQ(level.state.oscillator_displacement, 1.0f);
      EXPECT_EQ(level.state.oscillator_velocity, 0.0f);
      EXPECT_EQ(level.state.oscillator_acceleration, -1.0f);
      EXPECT_EQ(level.state.ground_now, -1.0f);
    }
  }
}

// omega 2, no damping, strength 1, a step of 1: moving down from u = -0.1875
// (f = -0.75) at v = -0.5 under a ground rising from -0.75 to 0.75, the force
// touches -1 at the bottom of the swing, where the velocity is already
// positive. That is no yield: the rest of the step is elastic, the force comes
// back from the strength, and the swing carries on to yield at +1 in a later
// sample, with the work of the force positive throughout.
TEST(PlasticSample, AYieldWithTheVelocityPointingAwayFromTheStrengthStaysElastic) {
  LevelResults results;
  PlasticLevel level(level_input(1.0f, 0.0f), 2.0f, 1.0f, results);
  level.state = {-0.1875f, -0.5f, 0.0f, -0.75f, -0.75f, 1};
  level.elastic_sample(0.75f);
  EXPECT_EQ(level.state.yield_state, 1);
  EXPECT_GT(level.state.oscillator_velocity, 0.0f);
  EXPECT_GT(level.state.restoring_force, -1.0f);
  EXPECT_NEAR(level.state.restoring_force, -1.0f, 1e-5f);
  EXPECT_EQ(level.state.ground_now, 0.75f);
  EXPECT_GT(results.energy, 0.0f);
  level.run_sample(0.75f);
  EXPECT_EQ(level.state.yield_state, 2);
  EXPECT_EQ(level.state.restoring_force, 1.0f);
  EXPECT_GT(level.state.oscillator_displacement, 0.25f);
  EXPECT_GT(results.energy, 0.0f);
}

TEST(PlasticSample, TheVelocityProductIsNotRounded) {
  // 1.0E-30 * 2.0E-30 is below the single-precision range but not zero.
  LevelResults results;
  PlasticLevel level(level_input(2.0f, 0.0f), 2.0f, 1.0f, results);
  level.state = yielding_at(0.0f, 1.0e-30f, 0.0f, 1.0f);
  level.yielding_sample(1.0e-30f);
  EXPECT_EQ(level.state.yield_state, 2);
  EXPECT_EQ(level.state.oscillator_velocity, 2.0e-30f);
  EXPECT_EQ(level.state.oscillator_displacement, 3.0e-30f);
}

// x'' + 2 xi w x' + w^2 x = g(t) by constant average acceleration, in double:
// the displacement after the last sample of a ground that starts at 0.
double linear_newmark_final_displacement(const std::vector<float>& g, double dt, double xi, double w) {
  double u = 0, v = 0, a = 0, ground = 0;
  for (float next : g) {
    const double da = (next - ground - (dt * w + 4 * xi) * w * (a * dt / 2) - v * w * w * dt) /
                      (1 + xi * w * dt + w * w * dt * dt / 4);
    u += (2 * a + da) * dt * dt / 4 + dt * v;
    v += (2 * a + da) * dt / 2;
    a += da;
    ground = next;
  }
  return u;
}

class PlasticLevelPass : public ::testing::Test {
 protected:
  // One period, elastic strength demand `demand`, and the levels' factors.
  void prepare(const std::vector<float>& samples, float dt, float xi, float demand,
               const std::vector<float>& factors, const std::vector<float>& ductilities = {1000.0f}) {
    input_ = level_input(dt, xi, samples);
    input_.level_count = static_cast<std::int32_t>(factors.size());
    for (std::size_t j = 0; j < factors.size(); ++j) input_.reduction_factors[j] = factors[j];
    input_.target_ductility_count = static_cast<std::int32_t>(ductilities.size());
    for (std::size_t k = 0; k < ductilities.size(); ++k) input_.target_ductilities[k] = ductilities[k];
    tables_.strength_table.cell(1, 1) = demand;
  }
  SpectraInput input_;
  SpectrumTables tables_;
};

TEST_F(PlasticLevelPass, ARecordThatNeverYieldsLeavesTheElasticWork) {
  std::vector<float> samples;
  for (int k = 1; k <= 200; ++k)
    samples.push_back(static_cast<float>(std::sin(0.21 * k) + 0.5 * std::cos(0.05 * k)));
  const float omega = 6.0f, dt = 0.02f, xi = 0.05f;
  prepare(samples, dt, xi, 1000.0f, {1.0f});
  tables_.peak_displacement_table.cell(1, 2) = 0.75f;  // not touched by a level that records nothing
  plastic_level_pass(input_, tables_, 1, 1, omega);
  EXPECT_EQ(tables_.ductility_table.cell(1, 2), 1.0f);
  EXPECT_EQ(tables_.peak_displacement_table.cell(1, 2), 0.75f);
  EXPECT_EQ(tables_.strength_table.cell(1, 2), 1000.0f);
  // The trapezoidal work of a linear spring is the energy it stores at the end.
  const double u = linear_newmark_final_displacement(samples, dt, xi, omega);
  const double stored = omega * omega * u * u / 2;
  EXPECT_NEAR(tables_.energy_table.cell(1, 2), stored, 1e-4 * stored);
}

TEST_F(PlasticLevelPass, AnExcursionStillYieldingAtTheEndIsNotCounted) {
  // A ground held at 1 pushes a strength of 0.5 into yielding for good; a
  // ground pulled back at the end brings a reversal, which counts.
  std::vector<float> push(40, 1.0f);
  std::vector<float> push_and_back = push;
  push_and_back.insert(push_and_back.end(), 40, -1.0f);
  for (const auto* samples : {&push, &push_and_back}) {
    prepare(*samples, 0.1f, 0.0f, 0.5f, {1.0f});
    plastic_level_pass(input_, tables_, 1, 1, 2.0f);
    if (samples == &push) {
      EXPECT_EQ(tables_.ductility_table.cell(1, 2), 1.0f);
      EXPECT_EQ(tables_.peak_displacement_table.cell(1, 2), 0.0f);
      EXPECT_GT(tables_.energy_table.cell(1, 2), 0.0f);
    } else {
      EXPECT_GT(tables_.ductility_table.cell(1, 2), 2.0f);
      EXPECT_GT(tables_.peak_displacement_table.cell(1, 2), 0.5f / 4);
    }
  }
}

TEST_F(PlasticLevelPass, NoSampleKeepsEveryLevelAtRestAndStillTestsForCompletion) {
  // Demand 0 (no sample), last target 0.5, factor 1 at least that: level 1
  // ends with ductility 1.0 > 0.5, so levels 2 and 3 are filled.
  prepare({}, 0.01f, 0.05f, 0.0f, {1.0f, 2.0f, 4.0f}, {6.0f, 0.5f});
  plastic_levels(input_, tables_, 1, 10.0f);
  const float ductility[] = {1.0f, 4.0f, 5.0f};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(tables_.ductility_table.cell(1, j + 1), ductility[j - 1]) << j;
    EXPECT_EQ(tables_.energy_table.cell(1, j + 1), 0.0f) << j;
    EXPECT_EQ(tables_.strength_table.cell(1, j + 1), 0.0f) << j;
    EXPECT_EQ(tables_.peak_displacement_table.cell(1, j + 1), 0.0f) << j;
  }
}

TEST_F(PlasticLevelPass, StopsOfTheLevelStart) {
  struct Case {
    std::vector<float> samples;
    float demand;
    std::vector<float> factors;
    std::int32_t level;
    int status;
    std::string err;
  } cases[] = {
      {{1.0f}, 2.0f, {0.0f}, 1, 131, divide_by_zero_report(pos::level_start)},
      {{}, 0.0f, {0.0f}, 1, 129, invalid_report(pos::level_start)},
      {{0.0f, 0.0f}, 0.0f, {1.0f}, 1, 129, invalid_report(pos::yield_in_step)},  // strength 0: f'/|f'| is 0/0
      {{1.0f},
       2.0f,
       std::vector<float>(15, 1.0f),
       15,
       1,
       index_report(RunErrorCode::F6096, pos::level_start)},
  };
  for (const Case& c : cases) {
    prepare(c.samples, 0.01f, 0.05f, c.demand, c.factors);
    EXPECT_EXIT(
        {
          start_child_run();
          plastic_level_pass(input_, tables_, 1, c.level, 10.0f);
        },
        ::testing::ExitedWithCode(c.status), ::testing::Eq(c.err))
        << c.samples.size() << " samples, level " << c.level;
  }
}

class EarlyCompletion : public PlasticLevelPass {
 protected:
  // Level j of period 1 has ended with ductility mu, energy 0.25 and peak 0.125.
  void level_ended(std::int32_t j, float mu) {
    tables_.ductility_table.cell(1, j + 1) = mu;
    tables_.energy_table.cell(1, j + 1) = 0.25f;
    tables_.peak_displacement_table.cell(1, j + 1) = 0.125f;
  }
};

TEST_F(EarlyCompletion, NeedsADuctilityAboveAndAFactorAtLeastTheLastTarget) {
  struct Case {
    float mu;
    float factor;
    std::vector<float> targets;
    bool fills;
  } cases[] = {
      {3.0f, 3.0f, {3.0f}, false},       {3.5f, 3.0f, {3.0f}, true},
      {3.5f, 2.9f, {3.0f}, false},       {3.0f, 3.0f, {6.0f, 2.0f}, true},  // only the last target counts
      {3.0f, 3.0f, {2.0f, 6.0f}, false},
  };
  for (const Case& c : cases) {
    SpectrumTables fresh;
    tables_ = fresh;
    prepare({}, 0.01f, 0.05f, 12.0f, {c.factor, 4.0f, 6.0f}, c.targets);
    level_ended(1, c.mu);
    EXPECT_EQ(complete_remaining_levels(input_, tables_, 1, 1), c.fills) << c.mu << " " << c.factor;
    EXPECT_EQ(tables_.ductility_table.cell(1, 3), c.fills ? c.mu + 3.0f : 0.0f) << c.mu << " " << c.factor;
  }
}

TEST_F(EarlyCompletion, FillsTheLaterLevelsByItsRule) {
  prepare({}, 0.01f, 0.05f, 12.0f, {1.0f, 4.0f, 5.0f, 6.0f, 8.0f}, {2.0f, 3.0f});
  level_ended(2, 3.5f);
  EXPECT_TRUE(complete_remaining_levels(input_, tables_, 1, 2));
  const float ductility[] = {7.5f, 8.5f, 9.5f};
  const float strength[] = {2.4f, 2.0f, 1.5f};
  for (int l = 3; l <= 5; ++l) {
    EXPECT_EQ(tables_.ductility_table.cell(1, l + 1), ductility[l - 3]) << l;
    EXPECT_EQ(tables_.energy_table.cell(1, l + 1), 0.25f) << l;
    EXPECT_EQ(tables_.strength_table.cell(1, l + 1), strength[l - 3]) << l;
    EXPECT_EQ(tables_.peak_displacement_table.cell(1, l + 1), 0.125f) << l;
  }
  // After the last level there is nothing to fill.
  level_ended(5, 50.0f);
  EXPECT_TRUE(complete_remaining_levels(input_, tables_, 1, 5));
  EXPECT_EQ(tables_.ductility_table.cell(1, 7), 0.0f);
}

TEST_F(EarlyCompletion, StopsAtAMissingTargetOrAColumnBeyondTheTable) {
  struct Case {
    std::int32_t target_count;
    std::int32_t level_count;
    std::string err;
  } cases[] = {
      {0, 1, index_report(RunErrorCode::F6096, pos::early_completion)},
      {-40000, 1, index_report(RunErrorCode::F6099, pos::early_completion)},
      {1, 15, index_report(RunErrorCode::F6096, pos::early_completion)},  // filling level 15 needs column 16
  };
  for (const Case& c : cases) {
    prepare({}, 0.01f, 0.05f, 12.0f, std::vector<float>(15, 4.0f), {2.0f});
    input_.level_count = c.level_count;
    input_.target_ductility_count = c.target_count;
    level_ended(1, 3.0f);
    EXPECT_EXIT(
        {
          start_child_run();
          complete_remaining_levels(input_, tables_, 1, 1);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(c.err))
        << c.target_count << " " << c.level_count;
  }
}

}  // namespace
}  // namespace calc
