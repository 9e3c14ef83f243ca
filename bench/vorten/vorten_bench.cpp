// Times vorten end to end on a full-capacity profile: 40000 frequencies and
// 20 layers (19 soil layers on the half-space), "VORTEN.TRF" included.
// Prints every run, the median and the time per frequency and soil layer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/timed_run.hpp"

namespace {

constexpr int kFrequencies = 40000;
constexpr int kSoilLayers = 19;

// The text has 21 records: a header, one for each of the 19 soil layers and one for the
// half-space. The header's count is kSoilLayers + 1 = 20 because it includes the half-space.
std::string profile() {
  char text[128];
  std::string all;
  std::snprintf(text, sizeof text, "%10.3f%10d%10d\r\n", 25.0, kFrequencies, kSoilLayers + 1);
  all += text;
  for (int k = 0; k < kSoilLayers; ++k) {
    std::snprintf(text, sizeof text, "%10.3f%10.3f%10.3f%10.3f\r\n", 150.0 + 20.0 * k, 17.0 + 0.1 * k, 2.5,
                  3.0 + 0.1 * k);
    all += text;
  }
  std::snprintf(text, sizeof text, "%10.3f%10.3f%10.3f%10.3f\r\n", 900.0, 22.0, 0.0, 2.0);
  return all + text;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 9;
  // atoi gives 0 for text that is not a number; at least one run is needed because summarize reads
  // the first and last elements of the list.
  if (runs < 1) runs = 1;
  const std::string dir = benchsupport::make_scratch_dir("vorten-bench");
  benchsupport::write_file(dir + "/VORTEN.DAT", profile());

  const std::vector<double> seconds = benchsupport::timed_runs(VORTEN_EXE, dir, runs);
  // This must come before remove_all, since it measures the file the last run left in dir: 40000
  // records of 22 bytes, 880000 bytes.
  const bool complete = benchsupport::holds_transfer_records(dir, kFrequencies);
  std::filesystem::remove_all(dir);
  if (!complete) return 1;

  const benchsupport::Summary summary = benchsupport::summarize(seconds);
  const double median = summary.median;
  std::printf("vorten, %d frequencies x %d soil layers, %d runs: median %.3f s (min %.3f, max %.3f)\n",
              kFrequencies, kSoilLayers, runs, median, summary.fastest, summary.slowest);
  // A median of 0.76 s, for example, gives 19 us per frequency and 1000 ns per frequency and soil
  // layer.
  std::printf("per frequency %.2f us, per frequency and soil layer %.1f ns (target: under 1 s)\n",
              median / kFrequencies * 1e6, median / kFrequencies / kSoilLayers * 1e9);
  // The exit status also reports the target: a median of 1 s or more returns 1.
  return median < 1.0 ? 0 : 1;
}
