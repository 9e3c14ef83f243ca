// End-to-end timing of dombral: builds a record of N samples in a scratch
// directory, runs the program several times and prints the median wall time,
// the samples per second and the peak memory of the program.
//
//   dombral_bench [samples=10000000] [runs=5]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  long samples = argc > 1 ? std::atol(argv[1]) : 10000000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string dir = (std::filesystem::temp_directory_path() / "dombral-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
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
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(250);
      std::freopen("/dev/null", "w", stdout);
      execl(DOMBRAL_EXE, DOMBRAL_EXE, static_cast<char*>(nullptr));
      _exit(251);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "dombral failed\n");
      return 1;
    }
  }
  std::sort(seconds.begin(), seconds.end());
  double median = seconds[seconds.size() / 2];
  std::printf("dombral: %ld samples, %d runs: median %.3f s, %.2f million samples/s, peak memory %.1f MiB\n",
              samples, runs, median, samples / median / 1e6, peak_kib / 1024.0);
  std::filesystem::remove_all(dir);
  return 0;
}
