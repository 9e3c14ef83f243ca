// Time per sample step of the elastic pass (29999 samples, the 200 periods of
// the full-capacity grid) and of one strength-reduction level.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/plimsa/full_capacity.hpp"
#include "plimsa/elastic_oscillator.hpp"
#include "plimsa/plastic_oscillator.hpp"

namespace {

using calc::SpectraInput;

// The full-capacity input as the run reads it.
const SpectraInput& full_capacity_input() {
  // The lambda runs once, on the first call, and both benchmarks make that call before their timed
  // loops, so building the record and its text stays out of the figures. Later calls return the
  // same object.
  static SpectraInput input = [] {
    SpectraInput in;
    const ground_motion::RunData run = plimsa_bench::full_capacity_run_data();
    in.sample_count = run.sample_count;
    in.time_step = static_cast<float>(run.time_step);
    in.level_count = static_cast<std::int32_t>(run.reduction_factors.size());
    in.target_ductility_count = 1;
    in.period_count = run.period_count;
    in.period_step = static_cast<float>(run.period_step);
    in.first_period = static_cast<float>(run.first_period);
    in.damping_ratio = static_cast<float>(run.damping_ratio);
    for (std::size_t j = 0; j < run.reduction_factors.size(); ++j) {
      in.reduction_factors[j] = static_cast<float>(run.reduction_factors[j]);
    }
    in.target_ductilities[0] = 1000.0f;
    // The samples go through the E12.4 text and back, so the passes work on values rounded to four
    // decimals of the mantissa, not on the generator's doubles.
    const std::string text = ground_motion::acceleration_file(plimsa_bench::full_capacity_record());
    for (int k = 0; k < run.sample_count; ++k) {
      // Each line is 12 columns plus CR LF, 14 bytes, so sample k starts at byte 14 * k (k = 2 at
      // byte 28). strtof stops at the CR. A change of field width or line ending in
      // acceleration_file must change this stride.
      in.ground_acceleration[static_cast<std::size_t>(k)] = std::strtof(text.c_str() + 14 * k, nullptr);
    }
    return in;
  }();
  return input;
}

void BM_ElasticPass200Periods(benchmark::State& state) {
  const SpectraInput& input = full_capacity_input();
  for (auto _ : state) {
    for (std::int32_t i = 1; i <= input.period_count; ++i) {
      benchmark::DoNotOptimize(calc::elastic_pass(input, calc::period_circular_frequency(input, i)));
    }
  }
  // One iteration covers 29999 * 200 = 5999800 sample steps. The rate flag multiplies that by the
  // iterations and divides by the time; kInvert turns steps per second into seconds per step.
  const double steps = static_cast<double>(input.sample_count) * input.period_count;
  state.counters["per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ElasticPass200Periods)->Unit(benchmark::kMillisecond);

// One level of factor 4 at a period of 1 s (period index 50 of the grid).
void BM_PlasticLevelOneSecond(benchmark::State& state) {
  const SpectraInput& input = full_capacity_input();
  static calc::SpectrumTables tables;
  const float omega = calc::period_circular_frequency(input, 50);
  // The elastic results of period 50 are stored once, ahead of the loop, so only the plastic level
  // is timed.
  calc::store_elastic_column(tables, 50, omega, calc::elastic_pass(input, omega));
  for (auto _ : state) {
    // Level 7 has the factor 0.5 + 0.5 * 7 = 4, and period 50 is 0.02 + 49 * 0.02 = 1 s.
    calc::plastic_level_pass(input, tables, 50, 7, omega);
    benchmark::DoNotOptimize(tables.ductility_table.cell(50, 8));
  }
  state.counters["per_step"] = benchmark::Counter(
      input.sample_count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlasticLevelOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
