// End-to-end timing of dombral: builds a record of N samples in a scratch
// directory, runs the program several times and prints the median wall time,
// the samples per second and the peak memory of the program.
//
//   dombral_bench [samples=10000000] [runs=5]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/timed_run.hpp"

int main(int argc, char** argv) {
  long samples = argc > 1 ? std::atol(argv[1]) : 10000000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string dir = benchsupport::make_scratch_dir("dombral-bench");
  {
    std::FILE* sdat = std::fopen((dir + "/SDAT.DAT").c_str(), "wb");
    std::fprintf(sdat, "%8ld\r\n", samples);
    std::fclose(sdat);
    std::FILE* acel = std::fopen((dir + "/ACEL.DAT").c_str(), "wb");
    unsigned state = 12345;
    for (long k = 0; k < samples; ++k) {
      state = state * 1103515245u + 12345u;
      double a = (static_cast<int>(state >> 8 & 0xFFFF) - 32768) / 1000.0;
      std::fprintf(acel, "%12.4E\r\n", a);
    }
    std::fclose(acel);
  }
  std::vector<double> seconds;
  long peak_kib = 0;
  for (int r = 0; r < runs; ++r) {
    benchsupport::TimedRun run = benchsupport::run_timed(DOMBRAL_EXE, dir);
    seconds.push_back(run.seconds);
    peak_kib = std::max(peak_kib, run.peak_kib);
  }
  const double median = benchsupport::summarize(seconds).median;
  std::printf("dombral: %ld samples, %d runs: median %.3f s, %.2f million samples/s, peak memory %.1f MiB\n",
              samples, runs, median, samples / median / 1e6, peak_kib / 1024.0);
  std::filesystem::remove_all(dir);
  return 0;
}
