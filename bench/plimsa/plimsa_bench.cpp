// End-to-end timing of plimsa at full capacity: 29999 samples, 200 periods
// and 14 levels, none filled by the early completion. Writes the inputs to a
// scratch directory, runs the program several times and prints the median
// wall time and the time per sample step and level.
//
//   plimsa_bench [runs=5] [other-plimsa]
//
// With a second executable (a build of another revision), the two are run
// alternately, each in its own directory, and the figures of both are
// printed with their ratio; the result files of the two must then be
// byte-identical, or the benchmark says which differ and fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/plimsa/full_capacity.hpp"
#include "bench/support/timed_run.hpp"

namespace {

const char* const kResults[] = {"UMAX.SAL", "HE.SAL", "R.SAL", "XMAX.SAL"};

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t line_count(const std::string& path) {
  const std::string bytes = contents(path);
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

struct Build {
  const char* executable;
  std::string dir;
  std::vector<double> seconds;
};

void print_summary(const Build& build, int runs) {
  const benchsupport::Summary s = benchsupport::summarize(build.seconds);
  const double level_steps =
      static_cast<double>(plimsa_bench::kSamples) * plimsa_bench::kPeriods * plimsa_bench::kLevels;
  std::printf(
      "plimsa %s: %d samples, %d periods, %d levels, %d runs: median %.3f s (min %.3f s, max %.3f s), "
      "%.2f ns per sample step and level\n",
      build.executable, plimsa_bench::kSamples, plimsa_bench::kPeriods, plimsa_bench::kLevels, runs, s.median,
      s.fastest, s.slowest, s.median / level_steps * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<Build> builds = {{PLIMSA_EXE, {}, {}}};
  if (argc > 2) builds.push_back({argv[2], {}, {}});
  const std::string run_data = ground_motion::run_data_file(plimsa_bench::full_capacity_run_data());
  const std::string record = ground_motion::acceleration_file(plimsa_bench::full_capacity_record());
  for (Build& build : builds) {
    build.dir = benchsupport::make_scratch_dir("plimsa-bench");
    benchsupport::write_file(build.dir + "/SDAT.DAT", run_data);
    benchsupport::write_file(build.dir + "/ACEL.DAT", record);
  }

  for (int r = 0; r < runs; ++r) {
    for (Build& build : builds) {
      build.seconds.push_back(benchsupport::run_timed(build.executable, build.dir).seconds);
      if (line_count(build.dir + "/UMAX.SAL") != plimsa_bench::kPeriods) {
        std::fprintf(stderr, "%s failed\n", build.executable);
        return 1;
      }
    }
  }
  for (const Build& build : builds) print_summary(build, runs);

  int status = 0;
  if (builds.size() == 2) {
    const double ratio =
        benchsupport::summarize(builds[0].seconds).median / benchsupport::summarize(builds[1].seconds).median;
    std::printf("median ratio %s / %s: %.3f\n", builds[0].executable, builds[1].executable, ratio);
    for (const char* name : kResults) {
      const bool same = contents(builds[0].dir + "/" + name) == contents(builds[1].dir + "/" + name);
      std::printf("%s: %s\n", name, same ? "byte-identical" : "DIFFERS");
      if (!same) status = 1;
    }
  }
  for (const Build& build : builds) std::filesystem::remove_all(build.dir);
  return status;
}
