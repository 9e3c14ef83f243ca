#include "soil/transfer_function.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/number_fields.hpp"
#include "records/run_frame.hpp"

namespace calc {
namespace {

// The traps and the extended precision of a run, as every program has them.
class TransferFunctionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static char name[] = "soil_tests";
    static char* argv[] = {name, nullptr};
    start_run("soil_tests", 1, argv);
  }
};

struct Record {
  std::string amplitude;
  std::string phase;
  float amplitude_value;
  float phase_value;
};

std::string f10_4(float value) {
  char text[10];
  format_real_field(value, 'F', 10, 4, text);
  return std::string(text, 10);
}

std::vector<Record> transfer_records(const FrequencyGrid& grid, const LayerTable& layers, int layer_count) {
  static TransferWork work;
  std::vector<Record> records;
  compute_transfer_function(grid, layers, layer_count, work,
                            [&](std::int32_t j, float amplitude, float phase) {
                              EXPECT_EQ(j, static_cast<std::int32_t>(records.size()) + 1);
                              records.push_back({f10_4(amplitude), f10_4(phase), amplitude, phase});
                            });
  return records;
}

// Two soil layers on a half-space, 1024 frequencies up to 25.0.
LayerTable worked_example() {
  LayerTable layers;
  layers.layer(1) = {180.0f, 17.5f, 6.0f, 5.0f};
  layers.layer(2) = {300.0f, 19.0f, 10.0f, 3.0f};
  layers.layer(3) = {800.0f, 22.0f, 0.0f, 2.0f};
  return layers;
}

void expect_bits(scomplex actual, float re, float im) {
  EXPECT_EQ(actual.re, re);
  EXPECT_EQ(actual.im, im);
}

TEST_F(TransferFunctionTest, GridStartsOneStepAboveZeroAndEachFrequencyIsRoundedOnce) {
  FrequencyGrid grid = make_frequency_grid(25.0f, 1024);
  EXPECT_EQ(grid.frequency_step, 0.0244140625f);
  EXPECT_EQ(grid.first_frequency, 0.0244140625f);
  EXPECT_EQ(grid_frequency(grid, 1), 0.0244140625f);
  EXPECT_EQ(grid_frequency(grid, 1024), 25.0f);

  // With an inexact step, (j - 1) * step + first evaluated in single precision
  // differs from the once-rounded j * step for about a quarter of the indices.
  grid = make_frequency_grid(25.0f, 1000);
  for (std::int32_t j = 1; j <= 1000; ++j) {
    ASSERT_EQ(grid_frequency(grid, j), to_single(ext(j) * grid.frequency_step)) << "j = " << j;
  }
}

TEST_F(TransferFunctionTest, WorkedExampleRecords) {
  std::vector<Record> records = transfer_records(make_frequency_grid(25.0f, 1024), worked_example(), 3);
  ASSERT_EQ(records.size(), 1024u);
  EXPECT_EQ(records[40].amplitude + records[40].phase, "    1.0629    -.1142");
  EXPECT_EQ(records[199].amplitude + records[199].phase, "    3.2301   -2.0618");
  EXPECT_EQ(records[1023].amplitude + records[1023].phase, "    1.6840    2.0254");
  for (const Record& record : records) {
    EXPECT_GE(record.phase_value, -3.1415927f);
    EXPECT_LE(record.phase_value, 3.1415927f);
  }
}

// The stored values of the worked example, bit for bit. Evaluating the
// formulas in single precision, or keeping the product sums of the column
// matrix unrounded, changes the values marked below.
TEST_F(TransferFunctionTest, WorkedExampleStoredValues) {
  LayerTable layers = worked_example();
  TransferWork work;
  compute_layer_properties(layers, 3, work);
  EXPECT_EQ(work.soil_layer_count, 2);
  expect_bits(work.base_complex_modulus, 0x1.5e209ep+20f, -0x1.c06ea2p+15f);  // single: -0x1.c06eap+15
  expect_bits(work.base_complex_velocity, 0x1.8feb84p+9f, -0x1p+4f);
  expect_bits(work.conj_base_complex_velocity, 0x1.8feb84p+9f, 0x1p+4f);
  expect_bits(work.complex_modulus[0], 0x1.c14a58p+15f, -0x1.68c964p+12f);  // single: both parts differ
  expect_bits(work.complex_velocity[0], 0x1.678cbap+7f, -0x1.2p+3f);
  expect_bits(work.complex_modulus[1], 0x1.53d714p+17f, -0x1.46b01p+13f);  // single: both parts differ
  expect_bits(work.complex_velocity[1], 0x1.2bdd7p+8f, -0x1.2p+3f);

  compute_frequency(make_frequency_grid(25.0f, 1024), layers, 200, work);
  EXPECT_EQ(work.frequency, 4.8828125f);
  EXPECT_EQ(work.circular_frequency, 0x1.eadfb6p+4f);
  expect_bits(work.horizontal_wavenumber, 0.0f, 0.0f);
  expect_bits(work.base_wavenumber, 0x1.3a18bp-5f, -0x1.921fb8p-11f);
  expect_bits(work.layer_matrix[0](1, 1), 0x1.0bb68p-1f, 0x1.65631p-5f);
  expect_bits(work.layer_matrix[0](1, 2), 0x1.6a8dcap-14f, -0x1.d89b94p-18f);
  expect_bits(work.layer_matrix[0](2, 1), -0x1.06f844p+13f, -0x1.3b96a6p+7f);
  expect_bits(work.layer_matrix[0](2, 2), 0x1.0bb68p-1f, 0x1.65631p-5f);
  expect_bits(work.layer_matrix[1](1, 1), 0x1.0b21a6p-1f, 0x1.acf5ap-6f);
  expect_bits(work.layer_matrix[1](1, 2), 0x1.914ea4p-15f, -0x1.39402ap-19f);
  expect_bits(work.layer_matrix[1](2, 1), -0x1.db9846p+13f, -0x1.56cc4ap+7f);
  // Unrounded sums: (1,1) -0x1.0cda34p-3 0x1.8da8e2p-5, (2,2) -0x1.0b89b2p+0.
  expect_bits(work.column_matrix(1, 1), -0x1.0cda32p-3f, 0x1.8da8ep-5f);
  expect_bits(work.column_matrix(1, 2), 0x1.2746dap-14f, -0x1.244e42p-21f);
  expect_bits(work.column_matrix(2, 1), -0x1.81845p+13f, -0x1.080df6p+10f);
  expect_bits(work.column_matrix(2, 2), -0x1.0b89b4p+0f, 0x1.07cfdp-3f);
  expect_bits(work.outcrop_ratio, -0x1.85e7ecp+1f, -0x1.6c9aaep+2f);
  EXPECT_EQ(work.amplitude, 0x1.9d73d2p+1f);
  EXPECT_EQ(work.phase, -0x1.07e98ep+1f);
}

TEST_F(TransferFunctionTest, SingleLayerResonance) {
  LayerTable layers;
  layers.layer(1) = {200.0f, 18.0f, 10.0f, 0.0f};
  layers.layer(2) = {1000.0f, 22.0f, 0.0f, 0.0f};
  std::vector<Record> records = transfer_records(make_frequency_grid(25.0f, 1024), layers, 2);
  ASSERT_EQ(records.size(), 1024u);
  EXPECT_EQ(records[0].amplitude, "    1.0000");
  EXPECT_EQ(records[1023].amplitude + records[1023].phase, "    6.1111   -1.5708");
}

TEST_F(TransferFunctionTest, LayerSplitInTwoHalvesGivesTheSameRecords) {
  LayerTable split;
  split.layer(1) = {180.0f, 17.5f, 6.0f, 5.0f};
  split.layer(2) = {300.0f, 19.0f, 5.0f, 3.0f};
  split.layer(3) = {300.0f, 19.0f, 5.0f, 3.0f};
  split.layer(4) = {800.0f, 22.0f, 0.0f, 2.0f};
  FrequencyGrid grid = make_frequency_grid(25.0f, 1024);
  std::vector<Record> whole = transfer_records(grid, worked_example(), 3);
  std::vector<Record> halves = transfer_records(grid, split, 4);
  ASSERT_EQ(halves.size(), whole.size());
  // The same values up to a few roundings in single precision (so the written
  // texts may differ in the last decimal where a value lies near a half).
  for (std::size_t k = 0; k < whole.size(); ++k) {
    EXPECT_NEAR(halves[k].amplitude_value, whole[k].amplitude_value, 1e-6 * whole[k].amplitude_value)
        << "record " << k + 1;
    EXPECT_NEAR(halves[k].phase_value, whole[k].phase_value, 1e-6) << "record " << k + 1;
  }
}

TEST_F(TransferFunctionTest, NoFrequencyBelowACountOfOne) {
  for (std::int32_t count : {-5, -1}) {
    FrequencyGrid grid = make_frequency_grid(25.0f, count);
    EXPECT_TRUE(transfer_records(grid, worked_example(), 3).empty()) << count;
  }
}

}  // namespace
}  // namespace calc
