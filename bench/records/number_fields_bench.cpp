// Fields per second of the number-field conversions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "records/number_fields.hpp"

namespace {

// The values run from -6.3210E+00 (k = 0) through zero (k = 512) to about 6.3086, so both signs
// and zero are parsed. The count is a power of two because the loops wrap their index with a mask.
std::vector<std::string> acceleration_texts() {
  std::vector<std::string> texts;
  for (int k = 0; k < 1024; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4E", (k - 512) * 0.0123456789);
    texts.emplace_back(text);
  }
  return texts;
}

void BM_ParseRealField(benchmark::State& state) {
  std::vector<std::string> texts = acceleration_texts();
  std::size_t k = 0;
  for (auto _ : state) {
    // The mask 1023 brings index 1024 back to 0, without a division inside the timed loop.
    calc::FieldValue<float> v = calc::parse_real_field(texts[k++ & 1023], 4);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRealField);

void BM_FormatRealField(benchmark::State& state, char code, int w, int d) {
  std::vector<float> values;
  for (int k = 0; k < 1024; ++k) values.push_back(static_cast<float>((k - 512) * 0.0123456789));
  // The captures below use widths 12 and 10, which fit these 16 characters; a wider capture needs
  // a larger buffer.
  char out[16];
  std::size_t k = 0;
  for (auto _ : state) {
    calc::format_real_field(values[k++ & 1023], code, w, d, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FormatRealField, E12_5, 'E', 12, 5);
BENCHMARK_CAPTURE(BM_FormatRealField, F10_4, 'F', 10, 4);

}  // namespace
