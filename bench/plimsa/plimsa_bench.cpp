// End-to-end timing of plimsa at full capacity: 29999 samples, 200 periods
// and 14 levels, none filled by the early completion. Writes the inputs to a
// scratch directory, runs the program several times and prints the median
// wall time and the time per sample step and level.
//
//   plimsa_bench [runs=5]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/plimsa/full_capacity.hpp"
#include "bench/support/timed_run.hpp"

namespace {

std::size_t line_count(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::string dir = benchsupport::make_scratch_dir("plimsa-bench");
  benchsupport::write_file(dir + "/SDAT.DAT", ground_motion::run_data_file(plimsa_bench::full_capacity_run_data()));
  benchsupport::write_file(dir + "/ACEL.DAT", ground_motion::acceleration_file(plimsa_bench::full_capacity_record()));

  std::vector<double> seconds;
  for (int r = 0; r < runs; ++r) {
    seconds.push_back(benchsupport::run_timed(PLIMSA_EXE, dir).seconds);
    if (line_count(dir + "/UMAX.SAL") != plimsa_bench::kPeriods) {
      std::fprintf(stderr, "plimsa failed\n");
      return 1;
    }
  }
  const benchsupport::Summary summary = benchsupport::summarize(seconds);
  const double median = summary.median;
  const double level_steps =
      static_cast<double>(plimsa_bench::kSamples) * plimsa_bench::kPeriods * plimsa_bench::kLevels;
  std::printf(
      "plimsa: %d samples, %d periods, %d levels, %d runs: median %.3f s (fastest %.3f s), "
      "%.1f ns per sample step and level\n",
      plimsa_bench::kSamples, plimsa_bench::kPeriods, plimsa_bench::kLevels, runs, median, summary.fastest,
      median / level_steps * 1e9);
  std::filesystem::remove_all(dir);
  return 0;
}
