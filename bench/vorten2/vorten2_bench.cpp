// Times vorten2 end to end on a full-capacity profile: 16384 frequencies and 20 layers (19 soil
// layers on the half-space) with strongly nonlinear curves, a strain that takes several passes.
// The passes are counted by running the same iteration in this process with the program's own
// steps; prints every run, the median, the passes and the time per pass.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/timed_run.hpp"
#include "records/fixed_column_io.hpp"
#include "vorten2/curve_file.hpp"
#include "vorten2/iteration_settings.hpp"
#include "vorten2/run_state.hpp"
#include "vorten2/strain_iteration.hpp"
#include "vorten2/strain_run.hpp"

namespace {

constexpr int kFrequencies = 16384;
constexpr int kSoilLayers = 19;
constexpr double kMaxFrequency = 25.0;

std::string record(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return std::string(text) + "\r\n";
}

std::string settings() { return record("%10.3f%10.4f%10.3f", 0.65, 0.0002, 20.0); }

std::string site() {
  std::string all = record("%10.3f%10d%10d%10.3f", kMaxFrequency, kFrequencies, kSoilLayers + 1, 1000.0);
  for (int k = 0; k < kSoilLayers; ++k) {
    all += record("%10.3f%10.3f%10.3f%10.3f", 150.0 + 15.0 * k, 17.0 + 0.1 * k, 2.5, 3.0 + 0.1 * k);
  }
  all += record("%10.3f%10.3f%10.3f%10.3f", 900.0, 22.0, 0.0, 2.0);
  all += "CURVES.DAT\r\n";
  for (int j = 1; j <= kFrequencies; ++j) {
    double f = j * kMaxFrequency / kFrequencies;
    all += record("%10.3f", 1000.0 * f * f / (2.25 + f * f) / (1.0 + f / 10.0));
  }
  return all;
}

// One curve per soil layer: modulus reduction and damping factors of a soft clay.
std::string curves() {
  const double points[][3] = {{0.0001, 1.0, 1.0}, {0.0003, 0.96, 1.1}, {0.001, 0.88, 1.4},
                              {0.003, 0.74, 1.9}, {0.01, 0.55, 2.7},   {0.03, 0.36, 3.6},
                              {0.1, 0.2, 4.6},    {0.3, 0.1, 5.4},     {1.0, 0.05, 6.0}};
  std::string all = record("%10d", kSoilLayers);
  for (int k = 1; k <= kSoilLayers; ++k) all += record("%10d%10d", k, k);
  for (int k = 1; k <= kSoilLayers; ++k) {
    all += record("%10d", 9);
    for (const auto& p : points) all += record("%10.4f%10.4f%10.4f", p[0], p[1], p[2]);
  }
  return all;
}

// The iteration of the run, in this process: returns the passes it takes and the seconds that
// the passes took together (the reading of the inputs left out).
int count_passes(const std::string& dir, double& iteration_seconds) {
  using namespace calc;
  auto state = std::make_unique<StrainRunState>();
  StrainRunState& s = *state;
  std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  read_iteration_settings(s.settings);
  read_site_data(s);
  scale_input_spectrum(s);
  read_curve_file(std::string_view(s.curve_file_name.data(), s.curve_file_name.size()), s.layer_count - 1,
                  s.curves);
  int passes = 0;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    ++passes;
    const bool converged = run_strain_pass(s);
    std::printf("pass %d: effective strain %.6g\n", passes, s.effective_strain);
    if (converged || passes == kMaxStrainPasses) break;
    prepare_next_pass(s);
  }
  iteration_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close_all_files();
  std::filesystem::current_path(previous);
  return passes;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  if (runs < 1) runs = 1;
  const std::string dir = benchsupport::make_scratch_dir("vorten2-bench");
  benchsupport::write_file(dir + "/VORTEN2.INI", settings());
  benchsupport::write_file(dir + "/VORTEN.DAT", site());
  benchsupport::write_file(dir + "/CURVES.DAT", curves());

  double iteration_seconds = 0;
  const int passes = count_passes(dir, iteration_seconds);
  const std::vector<double> seconds = benchsupport::timed_runs(VORTEN2_EXE, dir, runs);
  const bool complete = benchsupport::holds_transfer_records(dir, kFrequencies);
  std::filesystem::remove_all(dir);
  if (!complete) return 1;

  const benchsupport::Summary summary = benchsupport::summarize(seconds);
  const double median = summary.median;
  std::printf(
      "vorten2, %d frequencies x %d soil layers, %d passes, %d runs: median %.3f s (min %.3f, max %.3f)\n",
      kFrequencies, kSoilLayers, passes, runs, median, summary.fastest, summary.slowest);
  std::printf("per pass %.3f s end to end (target: under 0.5 s); the passes alone, in process: %.3f s each\n",
              median / passes, iteration_seconds / passes);
  return median / passes < 0.5 ? 0 : 1;
}
