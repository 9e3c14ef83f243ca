// Helpers of the end-to-end benchmarks: a scratch directory, one timed run of
// a program in it (standard output discarded) and the median of several.
#pragma once

#include <sys/resource.h>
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

namespace benchsupport {

inline std::string make_scratch_dir(const char* prefix) {
  std::string dir = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return dir;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct TimedRun {
  double seconds;
  long peak_kib;  // the program's peak resident memory
};

// Runs the program in dir; a run that does not end with status 0 ends the benchmark.
inline TimedRun run_timed(const char* executable, const std::string& dir) {
  std::fflush(stdout);  // or the child writes out what the parent had buffered
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(250);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(250);
    execl(executable, executable, static_cast<char*>(nullptr));
    _exit(251);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", executable, status);
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

// `runs` timed runs in dir, each printed as it ends.
inline std::vector<double> timed_runs(const char* executable, const std::string& dir, int runs) {
  std::vector<double> seconds;
  for (int k = 0; k < runs; ++k) {
    seconds.push_back(run_timed(executable, dir).seconds);
    std::printf("run %d: %.3f s\n", k + 1, seconds.back());
  }
  return seconds;
}

// True when the transfer file in dir holds `count` records of two fields;
// says what it holds when not.
inline bool holds_transfer_records(const std::string& dir, int count) {
  const auto size = std::filesystem::file_size(dir + "/VORTEN.TRF");
  if (size == static_cast<std::uintmax_t>(count) * 22u) return true;
  std::fprintf(stderr, "VORTEN.TRF holds %ju bytes, not %d records\n", static_cast<std::uintmax_t>(size), count);
  return false;
}

struct Summary {
  double median;
  double fastest;
  double slowest;
};

inline Summary summarize(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  const double median = n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
  return {median, seconds.front(), seconds.back()};
}

}  // namespace benchsupport
