// Times vorten end to end on a full-capacity profile: 40000 frequencies and
// 20 layers (19 soil layers on the half-space), "VORTEN.TRF" included.
// Prints every run, the median and the time per frequency and soil layer.
#include <fcntl.h>
#include <spawn.h>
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

extern char** environ;

namespace {

constexpr int kFrequencies = 40000;
constexpr int kSoilLayers = 19;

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

// One run of vorten in dir; returns the wall time in seconds.
double run_once(const std::string& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(VORTEN_EXE), nullptr};
  std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, VORTEN_EXE, &actions, nullptr, argv, environ) != 0) {
    std::perror("posix_spawn");
    std::exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto stop = std::chrono::steady_clock::now();
  std::filesystem::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "vorten failed (status %d)\n", status);
    std::exit(1);
  }
  return std::chrono::duration<double>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 9;
  if (runs < 1) runs = 1;
  char pattern[] = "/tmp/vorten-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  std::string dir = pattern;
  std::ofstream(dir + "/VORTEN.DAT", std::ios::binary) << profile();

  std::vector<double> seconds;
  for (int k = 0; k < runs; ++k) {
    seconds.push_back(run_once(dir));
    std::printf("run %d: %.3f s\n", k + 1, seconds.back());
  }
  auto size = std::filesystem::file_size(dir + "/VORTEN.TRF");
  std::filesystem::remove_all(dir);
  if (size != static_cast<std::uintmax_t>(kFrequencies) * 22u) {
    std::fprintf(stderr, "VORTEN.TRF holds %ju bytes, not %d records\n", static_cast<std::uintmax_t>(size),
                 kFrequencies);
    return 1;
  }

  std::sort(seconds.begin(), seconds.end());
  double median = seconds[seconds.size() / 2];
  if (seconds.size() % 2 == 0) median = (seconds[seconds.size() / 2 - 1] + median) / 2;
  std::printf("vorten, %d frequencies x %d soil layers, %d runs: median %.3f s (min %.3f, max %.3f)\n",
              kFrequencies, kSoilLayers, runs, median, seconds.front(), seconds.back());
  std::printf("per frequency %.2f us, per frequency and soil layer %.1f ns (target: under 1 s)\n",
              median / kFrequencies * 1e6, median / kFrequencies / kSoilLayers * 1e9);
  return median < 1.0 ? 0 : 1;
}
