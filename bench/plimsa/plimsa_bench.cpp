// End-to-end timing of plimsa at full capacity: 29999 samples, 200 periods
// and 14 levels, none filled by the early completion. Writes the inputs to a
// scratch directory, runs the program several times and prints the median
// wall time and the time per sample step and level.
//
//   plimsa_bench [runs=5]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/plimsa/full_capacity.hpp"

namespace {

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::size_t line_count(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::string dir = (std::filesystem::temp_directory_path() / "plimsa-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  write_file(dir + "/SDAT.DAT", ground_motion::run_data_file(plimsa_bench::full_capacity_run_data()));
  write_file(dir + "/ACEL.DAT", ground_motion::acceleration_file(plimsa_bench::full_capacity_record()));

  std::vector<double> seconds;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(250);
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(250);
      execl(PLIMSA_EXE, PLIMSA_EXE, static_cast<char*>(nullptr));
      _exit(251);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        line_count(dir + "/UMAX.SAL") != plimsa_bench::kPeriods) {
      std::fprintf(stderr, "plimsa failed\n");
      return 1;
    }
  }
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  const double level_steps =
      static_cast<double>(plimsa_bench::kSamples) * plimsa_bench::kPeriods * plimsa_bench::kLevels;
  std::printf(
      "plimsa: %d samples, %d periods, %d levels, %d runs: median %.3f s (fastest %.3f s), "
      "%.1f ns per sample step and level\n",
      plimsa_bench::kSamples, plimsa_bench::kPeriods, plimsa_bench::kLevels, runs, median, seconds.front(),
      median / level_steps * 1e9);
  std::filesystem::remove_all(dir);
  return 0;
}
