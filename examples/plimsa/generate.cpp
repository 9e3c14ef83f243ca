// Writes the bundled plimsa example, "SDAT.DAT" and "ACEL.DAT", into the
// directory given (the current one by default).
#include <cstdio>
#include <string>

#include "examples/plimsa/ground_motion.hpp"

namespace {

bool write_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? std::string(argv[1]) + "/" : "";
  if (!write_file(dir + "SDAT.DAT", ground_motion::run_data_file(ground_motion::example_run_data())) ||
      !write_file(dir + "ACEL.DAT", ground_motion::acceleration_file(ground_motion::example_record()))) {
    std::fprintf(stderr, "cannot write the example files into %s\n", dir.empty() ? "." : dir.c_str());
    return 1;
  }
  return 0;
}
