// Helpers for end-to-end tests: a scratch directory and a child process that
// runs a program in it, with every byte of its output captured.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;  // fails the test when missing
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

struct RunOptions {
  std::vector<std::string> args;          // command-line arguments after the program name
  std::optional<std::string> stdin_bytes; // standard input, of any length (empty and closed when absent)
  std::optional<std::string> stdin_file;  // standard input from this file instead (in the scratch directory)
  std::optional<long> file_size_limit;    // RLIMIT_FSIZE in bytes for the child
  bool unprivileged = false;              // run as an unprivileged user when the tests run as root
  std::optional<std::string> stdout_file; // standard output to this file (in the scratch directory)
  // The console reader goes away: standard output is read until it ends with
  // this text and then closed, and only then is standard input given. Empty:
  // the pipe has no reader from the start.
  std::optional<std::string> stdout_closed_after;
};

struct RunResult {
  int exit_status = -1;  // exit status, or 1000 + signal number
  std::string out;
  std::string err;
  long peak_memory_kib = 0;  // the child's largest resident set
};

RunResult run_program(const std::string& executable, const ScratchDir& dir, const RunOptions& options = {});

// Splits text into lines ended by CR LF (a last line without one is kept).
std::vector<std::string> crlf_lines(const std::string& text);

}  // namespace testsupport
